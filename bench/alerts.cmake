morvane_bench(alerts USES alerts)
