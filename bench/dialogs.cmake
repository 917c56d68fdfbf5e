morvane_bench(dialogs USES shell_ui standin)
