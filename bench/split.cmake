orvanta_benchmark(split_bench ${CMAKE_CURRENT_LIST_DIR}/SplitBench.cpp DEPS orvanta_dialogs SQLite::SQLite3)
