morvane_bench(lines USES lines_ui storage)
