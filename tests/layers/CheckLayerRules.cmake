# Configures and builds the fixture project: the clean target builds, each
# target that breaks a rule stops the build with the rule it broke, and stays
# stopped when built again; the link rules stop the configuration.
cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE ${WORK})
set(build ${WORK}/build)

function(run expect_success what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  set(output "${out}" PARENT_SCOPE)
  if(expect_success AND NOT result EQUAL 0)
    message(FATAL_ERROR "${what}: failed\n${out}")
  elseif(NOT expect_success AND result EQUAL 0)
    message(FATAL_ERROR "${what}: succeeded, but breaks a layer rule\n${out}")
  endif()
endfunction()

function(expect_in output pattern what)
  if(NOT output MATCHES "${pattern}")
    message(FATAL_ERROR "${what}: no \"${pattern}\" in\n${output}")
  endif()
endfunction()

run(TRUE "configure" ${CMAKE_COMMAND} -G "Unix Makefiles" -S ${FIXTURE} -B ${build}
  -DLAYERS_MODULE=${LAYERS_MODULE})
run(TRUE "clean_text" ${CMAKE_COMMAND} --build ${build} --target clean_text)

foreach(case
    "text_with_qt|qt6/QtCore/qtcore-config.h \\(qt\\)"
    "editor_with_irrlicht|irrlicht/irrTypes.h \\(irrlicht\\)"
    "text_with_editor|src/ui/Editor.h \\(editor\\)"
    "text_with_engine|nightquill/src/Internal.h \\(engine\\)")
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 target)
  list(GET case 1 header)
  # Twice: a failed check leaves no library behind that a second build
  # would take as up to date.
  foreach(attempt 1 2)
    run(FALSE "${target}" ${CMAKE_COMMAND} --build ${build} --target ${target})
    expect_in("${output}" "Layer rule broken: ${target} \\(layer [a-z]+\\) includes" ${target})
    expect_in("${output}" "${header}" ${target})
  endforeach()
endforeach()

run(FALSE "link rules" ${CMAKE_COMMAND} -S ${FIXTURE} -B ${build} -DLINK_RULES=ON)
string(REGEX REPLACE "[ \n]+" " " output "${output}")
expect_in("${output}" "editor_with_wrapper \\(layer editor\\) links -lIrrlicht \\(irrlicht\\) through editor_with_wrapper -> wrapper" "Irrlicht link")
expect_in("${output}" "editor_with_wrapper \\(layer editor\\) links engine_impl \\(engine\\)" "engine link")
expect_in("${output}" "text_with_qt_link \\(layer text\\) links /usr/lib/libQt6Core.so \\(qt\\)" "Qt link")
