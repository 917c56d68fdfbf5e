morvane_bench(trade_line USES panel_ui lines_ui orders storage)
