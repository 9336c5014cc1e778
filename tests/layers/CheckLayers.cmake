# Fails when a file includes a header from a folder its own folder may not use.
# CMake links a cycle between static libraries without a word, so this keeps the
# layers one-way:
#   common <- serial <- q9/link <- q9/protocol <- q9/forms <- q9/pages, q9/history,
#   q9/update <- q9/shell <- app;
#   serial <- gsm/link <- gsm/protocol <- gsm/forms <- gsm/pages <- gsm/shell <- app;
#   sim stands beside them on common. Neither program reaches into the other.
# A folder is named by its first path part, or its first two under q9/ and gsm/.
# Usage: cmake -DROOT=<tree> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "ROOT not set")
endif()

set(q9_base     q9/protocol q9/link serial common)
set(below_common         common)
set(below_serial         serial common)
set(below_q9/link        q9/link serial common)
set(below_q9/protocol    ${q9_base})
set(below_q9/forms       q9/forms ${q9_base})
set(below_q9/pages       q9/pages q9/forms ${q9_base})
# The history decodes delivery channels with the ways page's tables.
set(below_q9/history     q9/history q9/pages q9/forms ${q9_base})
set(below_q9/update      q9/update q9/forms ${q9_base})
set(below_q9/shell       q9/shell q9/pages q9/history q9/update q9/forms ${q9_base})
set(below_gsm/link       gsm/link serial common)
set(below_gsm/protocol   gsm/protocol gsm/link serial common)
set(below_gsm/forms      gsm/forms gsm/protocol gsm/link serial common)
set(below_gsm/pages      gsm/pages gsm/forms gsm/protocol gsm/link serial common)
set(below_gsm/shell      gsm/shell gsm/pages gsm/forms gsm/protocol gsm/link serial common)
set(below_sim            sim common)
set(below_app            app q9/shell q9/pages q9/history q9/update q9/forms ${q9_base}
                         gsm/shell gsm/pages gsm/forms gsm/protocol gsm/link sim)

set(layers common serial q9/link q9/protocol q9/forms q9/pages q9/history q9/update q9/shell
           gsm/link gsm/protocol gsm/forms gsm/pages gsm/shell sim app)
set(faults "")
foreach(folder IN LISTS layers)
  file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(source IN LISTS sources)
    file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[^\"]*\"([^\"]+)\".*$" "\\1" header "${line}")
      if(header MATCHES "^(q9|gsm)/([^/]+)/")
        set(target "${CMAKE_MATCH_1}/${CMAKE_MATCH_2}")
      else()
        string(REGEX REPLACE "^([^/]+)/.*$" "\\1" target "${header}")
      endif()
      if(NOT target IN_LIST below_${folder}
         AND (target IN_LIST layers OR target MATCHES "^(q9|gsm)(/|$)"))
        string(APPEND faults "  ${source} includes ${header}\n")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "Includes that cross the layers upwards:\n${faults}")
endif()
message(STATUS "Layers are one-way")
