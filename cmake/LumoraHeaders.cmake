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
  set_property(TARGET ${target} APPEND PROPERTY LUMORA_OWN_HEADERS ${ARGN})
  foreach(header ${ARGN})
    if(NOT EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${header})
      message(FATAL_ERROR "${target}: no header ${folder}/${header}")
    endif()
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${header} ${root}/${folder}/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# A target's PROPERTY for itself (interface libraries have none) and the
# INTERFACE_PROPERTY it passes on, as one list in the variable out.
function(lumora_own_and_passed target property out)
  get_target_property(type ${target} TYPE)
  set(values "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(own ${target} ${property})
    if(own)
      list(APPEND values ${own})
    endif()
  endif()
  get_target_property(passed ${target} INTERFACE_${property})
  if(passed)
    list(APPEND values ${passed})
  endif()
  set(${out} "${values}" PARENT_SCOPE)
endfunction()

# Fails the configuration when a target puts the source tree itself (or one
# of its folders) on an include path: that would let everything that links
# it include any header, and the layers would hold only by chance.
function(lumora_check_include_paths dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    lumora_own_and_passed(${target} INCLUDE_DIRECTORIES paths)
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

# The Qt libraries and *_ui targets that target links, itself or through
# what it links, as a list in the variable out. Generator expressions such as $<LINK_ONLY:...> are
# looked through.
function(lumora_qt_links target out)
  set(seen "")
  set(found "")
  set(todo ${target})
  while(todo)
    list(POP_FRONT todo item)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" item "${item}")
    if(item IN_LIST seen OR item MATCHES "^\\$<")
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt[0-9]*::" OR (NOT item STREQUAL target AND item MATCHES "_ui$"))
      list(APPEND found ${item})
      continue()
    endif()
    if(NOT TARGET ${item})
      continue()
    endif()
    lumora_own_and_passed(${item} LINK_LIBRARIES links)
    list(APPEND todo ${links})
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Fails the configuration when a logic target of one of the given folders
# links Qt or one of its files includes a Qt header. A folder's Qt code
# (windows, dialogs, its binding to the session bus) lives in targets whose
# names end in "_ui"; everything else there builds without Qt, so that the
# core can be used by lmrtool, the libraries and the stand-ins alone. The
# compiler then rejects a Qt include added later as well: a logic target
# has no Qt on its include path.
function(lumora_check_logic_targets)
  foreach(folder ${ARGN})
    get_property(targets DIRECTORY ${CMAKE_SOURCE_DIR}/${folder} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(type ${target} TYPE)
      if(target MATCHES "_ui$" OR type STREQUAL "UTILITY")
        continue()
      endif()
      # A program made only of a *_ui target (no sources of its own).
      if(type STREQUAL "EXECUTABLE")
        get_target_property(sources ${target} SOURCES)
        if(NOT sources)
          continue()
        endif()
      endif()
      lumora_qt_links(${target} qt)
      if(qt)
        message(FATAL_ERROR "${target} in ${folder}/ is a logic target but links ${qt}; "
                            "put its Qt code into a target named *_ui.")
      endif()
      set(files "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(sources ${target} SOURCES)
        if(sources)
          list(APPEND files ${sources})
        endif()
      endif()
      get_target_property(headers ${target} LUMORA_OWN_HEADERS)
      if(headers)
        list(APPEND files ${headers})
      endif()
      foreach(file ${files})
        if(NOT IS_ABSOLUTE ${file})
          set(file ${CMAKE_SOURCE_DIR}/${folder}/${file})
        endif()
        if(NOT EXISTS ${file})
          continue()
        endif()
        file(STRINGS ${file} qt_includes REGEX "^[ \t]*#[ \t]*include[ \t]*<Q")
        if(qt_includes)
          file(RELATIVE_PATH shown ${CMAKE_SOURCE_DIR} ${file})
          message(FATAL_ERROR "${shown} belongs to the logic target ${target} but includes Qt "
                              "(${qt_includes}); put it into a target named *_ui.")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()
