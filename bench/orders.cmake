morvane_bench(orders USES orders storage shell_ui accounts lines lines_ui)
