# The task manager's scheduler pass and its two workers against the driver on one thread.
orvanta_benchmark(task_bench ${CMAKE_CURRENT_LIST_DIR}/TaskBench.cpp DEPS orvanta_processing SQLite::SQLite3)
# The data manager's column change of a field saved on a series a worker reads, and its write
# wanted behind two readers: the task manager's main-thread turn and records against a free run.
orvanta_benchmark(datamanager_bench ${CMAKE_CURRENT_LIST_DIR}/DataManagerBench.cpp DEPS orvanta_processing SQLite::SQLite3)
