morvane_bench(orders USES orders storage)
