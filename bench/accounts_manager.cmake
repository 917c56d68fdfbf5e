morvane_bench(accounts_manager USES shell_ui standin)
