# The generated external-function library through the binder against the engine's own average.
orvanta_benchmark(library_bench ${CMAKE_CURRENT_LIST_DIR}/LibraryBench.cpp
                  DEPS orvanta_definitions orvanta_engine orvanta_platform)
target_compile_definitions(library_bench PRIVATE ORVANTA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
