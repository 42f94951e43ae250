# The warnings every target of the project is built with, by gcc and clang
# alike. Third-party headers (Qt, Irrlicht, GoogleTest, Google Benchmark,
# libxml2, libseccomp) come in as system headers, so these apply to the
# project's own code only, generated code included (moc, the embedded icons).
#
# -Wconversion catches narrowings that can lose data (double to float, 64 to
# 32 bits, int to unsigned char). Sign changes between int and size_t are left
# out: gcc leaves them out of -Wconversion in C++ anyway, clang would add them,
# and the tree indexes with int (Qt, Irrlicht and the engine's own API do) far
# more often than it narrows; the two compilers stay alike this way.
set(NQ_WARNING_FLAGS
  -Wall -Wextra -pedantic
  -Wshadow
  -Wconversion -Wno-sign-conversion
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
add_compile_options(${NQ_WARNING_FLAGS})

# Warnings stop the build when NQ_WARNINGS_AS_ERRORS is on, as `make` turns it
# on (CI builds with it). A newer compiler's new warning can be let through
# for one build with `make build WERROR=OFF`, or `cmake --build` after
# configuring with -DNQ_WARNINGS_AS_ERRORS=OFF.
option(NQ_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" OFF)
set(CMAKE_COMPILE_WARNING_AS_ERROR ${NQ_WARNINGS_AS_ERRORS})
