morvane_bench(trade_line USES panel_ui lines_ui orders storage shell_ui accounts lines)
