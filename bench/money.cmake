morvane_bench(money USES orders orders_ui storage)
