morvane_bench(theme USES shell_ui standin)
