# Runs at install time. Lays out the files of a bundle that a user may change or
# add to (the sample media and the first-run settings) without touching what is
# already there: an installed bundle is where the user's own materials and
# settings live, so installing again must never replace or remove them.
#
# Expects NQ_MEDIA_SOURCE (the source media folder) and NQ_FIRST_RUN_SETTINGS.
set(bundle "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

function(nq_install_if_absent source target)
  if(EXISTS "${target}" OR IS_SYMLINK "${target}")
    message(STATUS "Kept: ${target}")
  else()
    get_filename_component(folder "${target}" DIRECTORY)
    file(MAKE_DIRECTORY "${folder}")
    file(COPY_FILE "${source}" "${target}")
    message(STATUS "Installing: ${target}")
  endif()
endfunction()

file(GLOB_RECURSE media_files RELATIVE "${NQ_MEDIA_SOURCE}"
  "${NQ_MEDIA_SOURCE}/meshes/*" "${NQ_MEDIA_SOURCE}/textures/*"
  "${NQ_MEDIA_SOURCE}/materials/*" "${NQ_MEDIA_SOURCE}/particles/*")
foreach(f IN LISTS media_files)
  nq_install_if_absent("${NQ_MEDIA_SOURCE}/${f}" "${bundle}/media/${f}")
endforeach()
file(MAKE_DIRECTORY "${bundle}/media/materials" "${bundle}/media/particles")
nq_install_if_absent("${NQ_FIRST_RUN_SETTINGS}" "${bundle}/tools/settings.xml")
