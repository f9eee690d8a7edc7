# Fails when a folder of a library includes a header of a folder that stands later in the library's
# order: with every include pointing down the order, no cycle can form between the folders, and a
# part low in the order builds and tests without the parts above it.
#   cmake -DROOT=<library folder> -DORDER=<lowest,...,highest> [-DEXEMPT=<folder,...>]
#         [-DOWNERS=<header prefix>=<folder>,...] -P CheckFolderOrder.cmake
# The *.h and *.cpp files directly in each folder are read. An include names a folder as
# "<folder>/x.h" or "<library>/<folder>/x.h"; OWNERS gives outside headers to a folder (GL/=render:
# only render and what stands above it call GL). Every other folder of the library must be in the
# order or EXEMPT (the tests), so that a new folder cannot stay out of the check unseen.

cmake_minimum_required(VERSION 3.20)

foreach(argument ROOT ORDER)
    if(NOT DEFINED ${argument})
        message(FATAL_ERROR "CheckFolderOrder: ${argument} is not given")
    endif()
endforeach()
string(REPLACE "," ";" order "${ORDER}")
string(REPLACE "," ";" exempt "${EXEMPT}")
string(REPLACE "," ";" owners "${OWNERS}")
get_filename_component(library "${ROOT}" NAME)

set(problems "")
file(GLOB entries LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
list(SORT entries)
foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${ROOT}/${entry}" AND NOT entry IN_LIST order AND NOT entry IN_LIST exempt)
        list(APPEND problems "${library}/${entry} stands nowhere in the order ${ORDER}")
    endif()
endforeach()

foreach(folder IN LISTS order)
    list(FIND order "${folder}" rank)
    file(GLOB sources RELATIVE "${ROOT}" "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
    list(SORT sources)
    foreach(source IN LISTS sources)
        file(STRINGS "${ROOT}/${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
        foreach(include IN LISTS includes)
            string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^\">]*)[\">].*$" "\\1" header "${include}")
            string(REGEX REPLACE "^(\\.\\./)+" "" path "${header}")
            set(target "")
            if(path MATCHES "^${library}/([^/]+)/")
                set(target "${CMAKE_MATCH_1}")
            elseif(path MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST order)
                set(target "${CMAKE_MATCH_1}")
            else()
                foreach(owner IN LISTS owners)
                    string(REGEX MATCH "^(.*)=(.*)$" pair "${owner}")
                    string(FIND "${path}" "${CMAKE_MATCH_1}" at)
                    if(at EQUAL 0)
                        set(target "${CMAKE_MATCH_2}")
                    endif()
                endforeach()
            endif()
            if(target)
                list(FIND order "${target}" target_rank)
                if(target_rank GREATER rank)
                    list(APPEND problems "${library}/${source} includes ${header}: ${target} stands after ${folder}")
                endif()
            endif()
        endforeach()
    endforeach()
endforeach()

if(problems)
    list(LENGTH problems count)
    list(JOIN problems "\n  " listed)
    message(FATAL_ERROR "Against the order of ${library}'s folders (lowest first: ${ORDER}), found ${count}:\n"
                        "  ${listed}\nMove what the lower folder needs down to it or below it.")
endif()
