# The cutting kernels run their inner loops over whole rows of columns: vectorised at -O3, with a
# square root free to become one instruction (it sets no errno; the results are the same).
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/stock/twKernels.cpp PROPERTIES COMPILE_OPTIONS
                            "$<$<NOT:$<CONFIG:Debug>>:-O3>;-fno-math-errno")
