# Copies SOURCE to TARGET unless TARGET exists.
if(EXISTS ${SOURCE} AND NOT EXISTS ${TARGET})
  configure_file(${SOURCE} ${TARGET} COPYONLY)
endif()
