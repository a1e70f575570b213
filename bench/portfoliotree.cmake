orvanta_benchmark(portfolio_tree_bench ${CMAKE_CURRENT_LIST_DIR}/PortfolioTreeBench.cpp DEPS orvanta_views)
