morvane_bench(chart USES view_ui)
