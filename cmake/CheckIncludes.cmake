# Checks the headers one target's sources included against its layer's rules
# (see Layers.cmake), from the dependency files the compiler wrote beside each
# object. Run before the target is linked; an error stops the build there.
#
#   TARGET, LAYER  the target and its layer (for the message)
#   USES           "|"-separated kinds the layer may use
#   ROOTS          "|"-separated kind=folder pairs
#   WORKDIR        the folder the compiler ran in (relative paths start there)
#   OBJECTS        "|"-separated object files; each has <object>.d

cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" uses "${USES}")
string(REPLACE "|" ";" roots "${ROOTS}")
string(REPLACE "|" ";" objects "${OBJECTS}")

# One regular expression that matches a path inside any of the folders, to
# keep the per-header work to the headers that matter.
set(alternatives "")
foreach(pair IN LISTS roots)
  string(REGEX REPLACE "^[^=]*=" "" dir "${pair}")
  string(REGEX REPLACE "([][.+*?^$()|{}\\])" "\\\\\\1" escaped "${dir}")
  list(APPEND alternatives "${escaped}")
endforeach()
string(JOIN "|" alternatives ${alternatives})
set(inside_any "^(${alternatives})/")

set(headers "")
foreach(object IN LISTS objects)
  if(NOT EXISTS "${object}.d")
    message(FATAL_ERROR "${TARGET}: no dependency file for ${object}; "
                        "its includes cannot be checked")
  endif()
  file(READ "${object}.d" text)
  string(REPLACE "\\\n" " " text "${text}")
  string(REPLACE "\\ " "<space>" text "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" ";" items "${text}")
  # Rule targets end in ":" (the object, and any header's empty rule).
  list(FILTER items EXCLUDE REGEX ":$")
  list(APPEND headers ${items})
endforeach()
list(REMOVE_DUPLICATES headers)

set(broken "")
foreach(header IN LISTS headers)
  string(REPLACE "<space>" " " header "${header}")
  if(NOT IS_ABSOLUTE "${header}")
    set(header "${WORKDIR}/${header}")
  endif()
  if(header MATCHES "/\\.\\.?(/|$)")
    cmake_path(NORMAL_PATH header)
  endif()
  if(NOT header MATCHES "${inside_any}")
    continue()
  endif()
  # The longest folder that holds the header names its kind.
  set(kind "")
  set(longest 0)
  foreach(pair IN LISTS roots)
    string(REGEX MATCH "^[^=]*" pair_kind "${pair}")
    string(REGEX REPLACE "^[^=]*=" "" dir "${pair}")
    string(LENGTH "${dir}" length)
    string(FIND "${header}" "${dir}/" at)
    if(at EQUAL 0 AND length GREATER longest)
      set(kind ${pair_kind})
      set(longest ${length})
    endif()
  endforeach()
  if(kind AND NOT kind IN_LIST uses)
    list(APPEND broken "  ${header} (${kind})")
  endif()
endforeach()

if(broken)
  list(SORT broken)
  string(JOIN "\n" lines ${broken})
  message(FATAL_ERROR
    "Layer rule broken: ${TARGET} (layer ${LAYER}) includes headers it may not use:\n"
    "${lines}\n"
    "Layer ${LAYER} may use only: ${uses}")
endif()
