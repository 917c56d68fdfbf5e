morvane_bench(loading USES loading)
