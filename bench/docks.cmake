morvane_bench(docks USES shell_ui standin)
