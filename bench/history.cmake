morvane_bench(history USES history storage)
