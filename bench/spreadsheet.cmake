orvanta_benchmark(spreadsheet_bench ${CMAKE_CURRENT_LIST_DIR}/SpreadsheetBench.cpp DEPS orvanta_views)
