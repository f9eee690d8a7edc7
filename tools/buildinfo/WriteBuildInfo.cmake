# Writes the header that tells a running program which build it is: the program's version, the
# commit it was built from (as git describe names it, "unknown" without git or outside a checkout),
# the build date, the revision (the number of commits of the sources) and where the sources came
# from. Runs at every build; the header is rewritten only when its text changes, so an unchanged
# build compiles nothing again.
#   cmake -DSOURCE_DIR=<sources> -DOUTPUT=<header> -DPROCESSOR=<target processor> -DVERSION=<version>
#         -P WriteBuildInfo.cmake
cmake_minimum_required(VERSION 3.20)

string(TIMESTAMP day "%d")
string(TIMESTAMP month "%m")
string(TIMESTAMP year "%Y")
math(EXPR day "${day}")
math(EXPR month "${month}")

find_program(GIT git)
set(revision 0)
set(address "")
set(commit "unknown")
if(GIT)
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-list --count HEAD OUTPUT_VARIABLE count
                    RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND count MATCHES "^[0-9]+$")
        set(revision ${count})
    endif()
    # A tag and the commits since, or the abbreviated commit; "-dirty" when the sources differ from it.
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} describe --tags --always --dirty OUTPUT_VARIABLE described
                    RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(NOT failed AND described MATCHES "^[-.+_A-Za-z0-9]+$")
        set(commit "${described}")
    endif()
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} config --get remote.origin.url OUTPUT_VARIABLE address
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(address STREQUAL "")
    set(address "file://${SOURCE_DIR}")
endif()
# A remote address may carry a user name and a password; neither belongs in a program.
string(REGEX REPLACE "://[^/@]*@" "://" address "${address}")
string(REGEX REPLACE "/+$" "" address "${address}")
string(APPEND address "/libraries/misc")
string(REPLACE "\\" "\\\\" address "${address}")
string(REPLACE "\"" "\\\"" address "${address}")

if(NOT VERSION MATCHES "^[0-9]+(\\.[0-9]+)*$")
    set(VERSION "0")
endif()

if(PROCESSOR MATCHES "^(x86_64|AMD64|amd64|x64)$")
    set(platform "x64")
else()
    set(platform "${PROCESSOR}")
endif()

set(text "// Generated at build time; never kept in version control.
#pragma once

namespace BuildInfo {
inline constexpr int Day = ${day};
inline constexpr int Month = ${month};
inline constexpr int Year = ${year};
inline constexpr char Version[] = \"${VERSION}\";
inline constexpr char Commit[] = \"${commit}\";
inline constexpr char Revision[] = \"${revision}\";
inline constexpr char SourceAddress[] = \"${address}\";
inline constexpr char Platform[] = \"${platform}\";
} // namespace BuildInfo
")

set(previous "")
if(EXISTS ${OUTPUT})
    file(READ ${OUTPUT} previous)
endif()
if(NOT previous STREQUAL text)
    file(WRITE ${OUTPUT} "${text}")
endif()
