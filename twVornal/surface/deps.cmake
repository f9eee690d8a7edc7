# The surface is rebuilt while the time slider moves: its loops over corners and columns are built
# at -O3, with a square root free to become one instruction (no errno; the results are the same).
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/surface/twStockSurface.cpp PROPERTIES COMPILE_OPTIONS
                            "$<$<NOT:$<CONFIG:Debug>>:-O3>;-fno-math-errno")
