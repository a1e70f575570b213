orvanta_benchmark(feeds_bench ${CMAKE_CURRENT_LIST_DIR}/FeedBench.cpp DEPS orvanta_feeds)
