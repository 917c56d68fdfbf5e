morvane_bench(accounts USES accounts_ui orders_ui storage theming_ui)
