orvanta_benchmark(trading_bench ${CMAKE_CURRENT_LIST_DIR}/TradingBench.cpp DEPS orvanta_engine)
