morvane_bench(demo USES demo)
