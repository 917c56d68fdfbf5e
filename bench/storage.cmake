morvane_bench(storage USES storage)
