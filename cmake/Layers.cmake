# Layers as build rules. Every target of the editor names its layer with
# nq_layer(<target> <layer>); what each layer may use is fixed here and
# checked twice:
#  - when the build is configured: the target's link libraries, followed
#    through every library that is not itself a layer (so a wrapper library
#    cannot carry Qt or Irrlicht in), at the end of the target's folder;
#  - when the target is built, before it is linked: every header its sources
#    actually included, as the compiler's dependency files list them (so an
#    absolute path, a path through a system folder or a macro cannot slip one
#    in). A target that breaks a rule does not link.
#
# What a target may use, by kind:
#   platform    src/platform: the process and the file system
#   text        src/text: texts and number readers
#   engine-api  src/engine: the engine's operations, bound at run time
#   engine-header  nightquill/include: the engine's public header, plain C
#               types, values and the list of operations, shared by the
#               engine and the editor
#   toolkit     src/gui: the toolkit layer
#   editor      the editor's objects and program (src/app, ui, material,
#               preview, scene, settings, resources)
#   tool        tools/nqmat: the command-line tool, which uses the editor's
#               shared pieces without the toolkit
#   qt          Qt's libraries and headers
#   irrlicht    Irrlicht's library and headers
#   engine      the engine's implementation: any target or header of
#               nightquill/ other than its public header folder
# Irrlicht and the engine's implementation are nightquill/'s alone; no layer
# may use them.
set(NQ_LAYER_USES_platform platform)
set(NQ_LAYER_USES_text text engine-header)
set(NQ_LAYER_USES_engine-api engine-api engine-header)
set(NQ_LAYER_USES_toolkit toolkit qt)
set(NQ_LAYER_USES_editor editor toolkit engine-api engine-header platform text)
set(NQ_LAYER_USES_tool tool editor engine-api engine-header platform text)

set(_NQ_LAYERS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckIncludes.cmake)

# Where each kind's headers live. A header belongs to the kind of the longest
# folder that holds it; headers in none of these folders (the C++ library,
# the system, GoogleTest) are free to all.
find_path(NQ_QT_INCLUDE_ROOT QtCore/qglobal.h PATH_SUFFIXES qt6
  DOC "The folder that holds Qt's module header folders")
find_path(IRRLICHT_INCLUDE_DIR irrlicht.h PATH_SUFFIXES irrlicht)

function(_nq_layer_roots out)
  set(src ${PROJECT_SOURCE_DIR}/src)
  set(engine ${PROJECT_SOURCE_DIR}/nightquill)
  set(roots
    platform=${src}/platform
    text=${src}/text
    engine-api=${src}/engine
    engine-header=${engine}/include
    toolkit=${src}/gui
    editor=${src}/app editor=${src}/ui editor=${src}/material editor=${src}/preview
    editor=${src}/scene editor=${src}/settings editor=${src}/resources
    tool=${PROJECT_SOURCE_DIR}/tools/nqmat
    engine=${engine})
  foreach(kind_dir qt=${NQ_QT_INCLUDE_ROOT} irrlicht=${IRRLICHT_INCLUDE_DIR})
    string(REPLACE "=" ";" pair ${kind_dir})
    list(GET pair 0 kind)
    list(LENGTH pair count)
    if(count LESS 2 OR kind_dir MATCHES "NOTFOUND$")
      continue()
    endif()
    list(GET pair 1 dir)
    list(APPEND roots ${kind}=${dir})
    # The same folder reached through a link counts as well.
    file(REAL_PATH ${dir} real)
    if(NOT real STREQUAL dir)
      list(APPEND roots ${kind}=${real})
    endif()
  endforeach()
  set(${out} ${roots} PARENT_SCOPE)
endfunction()

# The kind of one link item that is not a target of a layer: qt, irrlicht,
# engine, or "" for anything else.
function(_nq_link_kind item out)
  set(kind "")
  if(item MATCHES "(^|[^A-Za-z0-9_])Qt[0-9]*::" OR item MATCHES "libQt[0-9]")
    set(kind qt)
  elseif(item MATCHES "[Ii]rrlicht" OR (IRRLICHT_LIBRARY AND item STREQUAL IRRLICHT_LIBRARY))
    set(kind irrlicht)
  elseif(item MATCHES "rovezezevo")
    set(kind engine)
  elseif(TARGET ${item})
    # A target defined in nightquill/ is the engine's implementation.
    get_target_property(dir ${item} SOURCE_DIR)
    string(FIND "${dir}/" "${PROJECT_SOURCE_DIR}/nightquill/" at)
    if(at EQUAL 0)
      set(kind engine)
    endif()
  endif()
  set(${out} "${kind}" PARENT_SCOPE)
endfunction()

# Follows the link libraries of one target (the checked target's own at the
# top, what a library passes on below) and reports every item the checked
# target's layer may not use. `path` is the chain of targets that led here.
function(_nq_check_link_items root layer target property path)
  get_target_property(items ${target} ${property})
  if(NOT items)
    return()
  endif()
  foreach(item IN LISTS items)
    # Private dependencies of a static library come back as $<LINK_ONLY:...>.
    while(item MATCHES "^\\$<LINK_ONLY:(.*)>$")
      set(item "${CMAKE_MATCH_1}")
    endwhile()
    if(item STREQUAL "" OR item MATCHES "^::@")
      continue()
    endif()
    get_property(visited GLOBAL PROPERTY _NQ_LAYER_VISITED)
    if("${item}" IN_LIST visited)
      continue()
    endif()
    set_property(GLOBAL APPEND PROPERTY _NQ_LAYER_VISITED "${item}")

    set(kind "")
    set(dependency_layer "")
    if(TARGET ${item})
      get_target_property(dependency_layer ${item} NQ_LAYER)
    endif()
    if(dependency_layer)
      set(kind ${dependency_layer})
    else()
      _nq_link_kind("${item}" kind)
    endif()
    if(kind AND NOT kind IN_LIST NQ_LAYER_USES_${layer})
      message(SEND_ERROR
        "Layer rule broken: ${root} (layer ${layer}) links ${item} (${kind}) "
        "through ${path}; layer ${layer} may use only: ${NQ_LAYER_USES_${layer}}")
    endif()
    # A layer's target is checked on its own; any other target is followed,
    # since what it links the target links too.
    if(TARGET ${item} AND NOT dependency_layer AND NOT kind)
      get_target_property(imported ${item} IMPORTED)
      _nq_check_link_items(${root} ${layer} ${item} INTERFACE_LINK_LIBRARIES "${path} -> ${item}")
      if(NOT imported)
        _nq_check_link_items(${root} ${layer} ${item} LINK_LIBRARIES "${path} -> ${item}")
      endif()
    endif()
  endforeach()
endfunction()

function(_nq_check_links target layer)
  set_property(GLOBAL PROPERTY _NQ_LAYER_VISITED "")
  _nq_check_link_items(${target} ${layer} ${target} LINK_LIBRARIES ${target})
endfunction()

# nq_layer(<target> <layer>): puts the target in its layer and checks it.
function(nq_layer target layer)
  if(NOT DEFINED NQ_LAYER_USES_${layer} OR layer MATCHES "^(qt|irrlicht|engine)$")
    message(FATAL_ERROR "nq_layer(${target}): no layer called \"${layer}\"")
  endif()
  set_target_properties(${target} PROPERTIES NQ_LAYER ${layer})
  # The links are complete only when the folder is: checked at its end.
  cmake_language(EVAL CODE
    "cmake_language(DEFER CALL _nq_check_links [[${target}]] [[${layer}]])")

  # The includes: the compiler's dependency files, read before the link.
  # Ninja keeps them in its own log instead, so there only the links are
  # checked.
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    return() # no sources of its own
  elseif(type STREQUAL "OBJECT_LIBRARY")
    # Nothing links an object library, so nothing would run the check.
    message(FATAL_ERROR "nq_layer(${target}): make it a static library, "
                        "so that its includes are checked before it links")
  endif()
  if(NOT CMAKE_GENERATOR MATCHES "Makefiles")
    message(STATUS "${target}: includes not checked under ${CMAKE_GENERATOR}, only links")
    return()
  endif()
  _nq_layer_roots(roots)
  string(JOIN "|" roots_arg ${roots})
  string(JOIN "|" uses_arg ${NQ_LAYER_USES_${layer}})
  add_custom_command(TARGET ${target} PRE_LINK
    COMMAND ${CMAKE_COMMAND}
      -DTARGET=${target} -DLAYER=${layer}
      -DUSES=${uses_arg} -DROOTS=${roots_arg}
      -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}
      -DOBJECTS=$<JOIN:$<TARGET_OBJECTS:${target}>,|>
      -P ${_NQ_LAYERS_SCRIPT}
    COMMENT "Checking the includes of ${target} (layer ${layer})"
    VERBATIM)
endfunction()

# Every target built from the folder (and its subfolders) must have a layer;
# called at the end of src/.
function(nq_require_layers dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(layer ${target} NQ_LAYER)
    if(NOT layer)
      message(SEND_ERROR "${target} (${dir}) has no layer: call nq_layer(${target} <layer>)")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    nq_require_layers(${subdir})
  endforeach()
endfunction()
