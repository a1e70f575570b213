orvanta_benchmark(sig_sheet_bench ${CMAKE_CURRENT_LIST_DIR}/SigAnalysisSheetBench.cpp DEPS orvanta_dialogs)
