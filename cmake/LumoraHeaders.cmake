# lumora_headers(TARGET header.h ...)
#
# Gives TARGET the listed headers of the current folder, included as
# "folder/header.h", and passes them on to whatever links TARGET; nothing
# else sees them. There is no include path to the source tree: each target's
# headers are linked one by one into a folder of its own in the build tree,
# and that folder is the target's include path. So a file that includes a
# header of a library its target does not link fails to build, and the
# layers stay as the link lines say.
#
# Call it once per target, after add_library/add_executable. Executables
# keep their headers to themselves.
function(lumora_headers target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    set(scope INTERFACE)
  elseif(type STREQUAL "EXECUTABLE")
    set(scope PRIVATE)
  else()
    set(scope PUBLIC)
  endif()
  file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  # Start from an empty folder, so that a header taken off the list is gone.
  file(REMOVE_RECURSE ${root})
  file(MAKE_DIRECTORY ${root}/${folder})
  foreach(header ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "${target}: no header ${folder}/${header}")
    endif()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# Fails the configuration when a target puts the source tree itself (or one
# of its folders) on an include path: that would let everything that links
# it include any header, and the layers would hold only by chance.
function(lumora_check_include_paths dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    set(paths "")
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(own ${target} INCLUDE_DIRECTORIES)
      if(own)
        list(APPEND paths ${own})
      endif()
    endif()
    get_target_property(passed ${target} INTERFACE_INCLUDE_DIRECTORIES)
    if(passed)
      list(APPEND paths ${passed})
    endif()
    foreach(path ${paths})
      string(FIND "${path}/" "${CMAKE_SOURCE_DIR}/" in_source)
      string(FIND "${path}/" "${CMAKE_BINARY_DIR}/" in_build)
      if(in_source EQUAL 0 AND NOT in_build EQUAL 0)
        message(FATAL_ERROR "${target} has the source folder ${path} on its include path; "
                            "list its headers with lumora_headers() instead.")
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    lumora_check_include_paths(${subdir})
  endforeach()
endfunction()
