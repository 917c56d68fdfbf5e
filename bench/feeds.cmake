morvane_bench(feeds USES feeds standin)
