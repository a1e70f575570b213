# The number formatter of every grid cell against the C++ library's own number writer.
orvanta_benchmark(format_bench ${CMAKE_CURRENT_LIST_DIR}/FormatBench.cpp DEPS orvanta_dialogs)
