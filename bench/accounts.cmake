morvane_bench(accounts USES accounts_ui storage theming_ui)
