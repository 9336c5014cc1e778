# Fails when a file includes a header from a folder its own folder may not use.
# CMake links a cycle between static libraries without a word, so this keeps the
# layers one-way:  common <- serial <- link <- protocol <- forms <- pages/history/update
# <- shell <- app;  sim and legacy stand beside them on common (and serial).
# Usage: cmake -DROOT=<tree> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

set(below_common   common)
set(below_serial   serial common)
set(below_link     link serial common)
set(below_protocol protocol link serial common)
set(below_forms    forms protocol link serial common)
set(below_pages    pages forms protocol link serial common)
# The history decodes delivery channels with the ways page's tables.
set(below_history  history pages forms protocol link serial common)
set(below_update   update forms protocol link serial common)
set(below_shell    shell pages history update forms protocol link serial common)
set(below_sim      sim common)
set(below_legacy   legacy serial common)
set(below_app      app shell pages history update forms protocol link serial common sim legacy)

set(layers common serial link protocol forms pages history update shell sim legacy app)
set(faults "")
foreach(folder IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"/]+)/[^\"]*\".*$" "\\1" target "${line}")
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      if(target IN_LIST layers AND NOT target IN_LIST below_${folder})
        string(APPEND faults "  ${source} includes ${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that cross the layers upwards:\n${faults}")
endif()
message(STATUS "Layers are one-way")
