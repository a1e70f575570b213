# The task manager's scheduler pass and its two workers against the driver on one thread.
orvanta_benchmark(task_bench ${CMAKE_CURRENT_LIST_DIR}/TaskBench.cpp DEPS orvanta_processing SQLite::SQLite3)
