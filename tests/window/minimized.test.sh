# "--minimized" starts hidden in the tray; the tray's show item brings the window.
start_app --minimized
check "start-up completes" wait_for_log "Dayweaver 启动成功"
check "the hide is logged before start-up ends" \
  bash -c "grep -n . '$DW_LOG' | grep -E '启动参数生效: 主窗口已隐藏到托盘|Dayweaver 启动成功' | head -1 | grep -q 启动参数生效"
# The page loads in the hidden window: once it is up, the start has done all
# it does by itself, a window it would show included.
check "the page is up" wait_for_log "frontend.lifecycle_installed" 30
check "no window is shown" wait_hidden 3
check "the tray's show item shows the window" tray_click "显示窗口"
check "the window appears" wait_visible 5
tray_click "退出 Dayweaver"
check "quit ends the run" wait_for_exit 10
