morvane_bench(workspace USES shell_ui standin)
