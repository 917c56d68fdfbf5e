morvane_bench(trade_marks USES view_ui)
