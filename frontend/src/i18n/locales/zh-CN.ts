// Interface texts (zh-CN). Both tables hold the same keys in the same order.
const zhCN = {
  "common": {
    "today": "今日",
    "focus": "专注",
    "efficiency": "效率",
    "total": "总时长",
    "cancel": "取消",
    "confirm": "确认",
    "save": "保存",
    "delete": "删除",
    "add": "添加",
    "edit": "编辑",
    "close": "关闭",
    "loading": "加载中...",
    "noData": "暂无数据",
    "success": "成功",
    "error": "错误",
    "warning": "警告",
    "custom": "自定义",
    "preview": "预览",
    "create": "创建",
    "move": "移动",
    "more": "更多",
    "minutes": "分钟",
    "seconds": "秒",
    "apps": "个应用",
    "apps_one": "个应用",
    "remaining": "剩余",
    "days": "天",
    "days_one": "天",
    "hours": "小时",
    "hours_one": "小时",
    "points": "积分",
    "points_one": "积分",
    "dateFormat": "yyyy年M月d日",
    "dateFormatWithWeekday": "yyyy年M月d日 EEEE",
    "dateFormatShort": "M月d日",
    "yearMonth": "{{year}}年{{month}}月"
  },
  "loadError": {
    "title": "数据加载失败。",
    "retry": "重试"
  },
  "nav": {
    "dashboard": "仪表盘",
    "timeline": "时间线",
    "heatmap": "热力图",
    "apps": "应用统计",
    "goals": "目标",
    "achievements": "成就",
    "reports": "报告",
    "profile": "个人",
    "settings": "用户",
    "expandSidebar": "展开侧边栏",
    "collapseSidebar": "收起侧边栏",
    "switchToDark": "切换暗色模式",
    "switchToLight": "切换亮色模式",
    "switchLanguage": "切换语言",
    "moreAbove": "上方还有更多",
    "moreBelow": "下方还有更多",
    "focus": "专注"
  },
  "topbar": {
    "todayOverview": "今日概览",
    "totalDuration": "总时长",
    "focus": "专注",
    "today": "今天",
    "refreshData": "刷新数据"
  },
  "settings": {
    "pageTitle": "设置",
    "menu": {
      "general": "通用",
      "account": "账号",
      "permissions": "权限与追踪",
      "privacy": "隐私设置",
      "tracking": "追踪设置",
      "categories": "分类管理",
      "rules": "规则引擎",
      "focus": "专注模式",
      "data": "数据管理",
      "about": "关于"
    },
    "general": {
      "title": "通用设置",
      "appearance": {
        "title": "外观模式",
        "description": "在亮色与暗色之间切换，所有界面会自动适配",
        "light": "亮色模式",
        "lightDesc": "清爽、浅色背景",
        "dark": "暗色模式",
        "darkDesc": "深色背景、夜间护眼"
      },
      "themeColor": {
        "title": "主题色",
        "description": "选择你喜欢的主题色，整个应用会随之变化",
        "custom": "自定义",
        "customDesc": "选择自定义颜色"
      },
      "language": {
        "title": "语言",
        "description": "选择应用程序的显示语言"
      }
    },
    "account": {
      "title": "账号",
      "loggedInUser": "已登录用户",
      "credentialKeyring": "登录状态保存在系统密钥环中。",
      "credentialFile": "系统密钥环不可用：登录状态保存在仅你可读取的文件 {{path}} 中。",
      "credentialMemory": "系统密钥环不可用：登录状态只保留到应用关闭。",
      "logout": "退出登录",
      "termsOfService": "用户协议",
      "privacyPolicy": "隐私政策",
      "login": "登录",
      "register": "注册",
      "loginDescription": "登录账号以同步你的数据",
      "registerDescription": "创建账号以跨设备同步数据",
      "name": "昵称",
      "namePlaceholder": "输入你的昵称",
      "email": "邮箱",
      "emailPlaceholder": "输入你的邮箱",
      "password": "密码",
      "passwordPlaceholder": "输入你的密码",
      "loginButton": "登录",
      "registerButton": "注册",
      "noAccount": "还没有账号？",
      "hasAccount": "已有账号？",
      "authError": "登录失败，请检查邮箱和密码"
    },
    "permissions": {
      "title": "权限与追踪",
      "systemPermissions": {
        "title": "系统权限",
        "description": "Dayweaver 需要以下权限才能正常工作",
        "accessibility": "辅助功能权限",
        "accessibilityDesc": "用于获取当前前台应用信息",
        "notification": "通知权限",
        "notificationDesc": "用于发送成就解锁、目标完成等提醒通知",
        "authorized": "已授权",
        "authorize": "授权",
        "permissionGranted": "权限已授权",
        "needPermission": "需要辅助功能权限才能开始追踪",
        "browserMode": "当前在浏览器中运行，无法检查系统权限",
        "checkFailed": "检查权限失败",
        "macosSteps": {
          "title": "授权步骤",
          "step1": "打开系统设置",
          "step2": "进入「隐私与安全性」",
          "step3": "选择「辅助功能」",
          "step4": "允许 Dayweaver"
        },
        "addressReading": "浏览器网址",
        "addressReadingDesc": "用于记录前台浏览器中显示的网站。点击「授权」会开启桌面的辅助功能支持，以便读取浏览器网址（桌面会将其保存为你的设置）。Chromium 系浏览器需以 --force-renderer-accessibility 参数启动才会提供网址",
        "authorizeFailed": "无法开启桌面的辅助功能支持",
        "noSettingsProgram": "此桌面没有可打开的设置程序",
        "unavailable": "不可用",
        "noNotificationServer": "此桌面没有应答的通知服务，无法显示提醒",
        "reasons": {
          "ready": "可以识别前台应用并读取浏览器网址",
          "restart_browsers": "已为本会话开启辅助功能。请重新启动在此之前已打开的浏览器，以便读取其网址",
          "accessibility_off": "本会话的辅助功能已关闭，无法读取浏览器网址",
          "no_accessibility_bus": "本会话没有辅助功能总线（AT-SPI，软件包 at-spi2-core），无法读取浏览器网址",
          "xwayland": "Wayland 会话：只能识别 X11（XWayland）程序的窗口，其他程序的时间不会被记录",
          "wayland_only": "Wayland 会话中没有 X11 窗口：无法识别前台应用，不会记录任何活动。请登录 X11 会话使用 Dayweaver",
          "no_display": "无法连接显示服务器：无法识别前台应用"
        },
        "openSettings": "打开系统设置"
      },
      "trackingControl": {
        "title": "时间追踪控制",
        "description": "启用或暂停应用使用时间的追踪",
        "totalTime": "总时长",
        "tracking": "追踪中",
        "paused": "已暂停",
        "trackingDesc": "正在记录应用使用时间",
        "pausedDesc": "追踪已暂停，不会记录应用使用时间",
        "startTracking": "开始追踪",
        "pauseTracking": "暂停追踪",
        "needPermissionFirst": "需要先授予辅助功能权限才能开始追踪"
      }
    },
    "privacy": {
      "title": "隐私设置",
      "privacyAndRecording": {
        "title": "隐私与记录",
        "description": "控制记录哪些信息，保护您的隐私",
        "recordWindowTitle": "记录窗口标题",
        "recordWindowTitleDesc": "记录应用程序的窗口标题（如文件名、网页标题）",
        "recordUrl": "记录网站 URL",
        "recordUrlDesc": "记录浏览器访问的网站域名"
      }
    },
    "tracking": {
      "title": "追踪设置",
      "trackingSettings": {
        "title": "追踪设置",
        "description": "配置追踪行为和参数",
        "idleThreshold": "离开检测阈值",
        "idleThresholdDesc": "无键鼠操作超过此时间视为「离开」",
        "sampleInterval": "采样频率",
        "sampleIntervalDesc": "检测前台应用的时间间隔",
        "autoStart": "开机自启",
        "autoStartDesc": "系统启动时自动运行 Dayweaver",
        "showTrayIcon": "显示托盘图标",
        "showTrayIconDesc": "在系统托盘显示 Dayweaver 图标"
      }
    },
    "categories": {
      "title": "分类管理",
      "appCategories": {
        "title": "应用分类",
        "description": "管理软件分类，为不同应用设置效率评分",
        "noApps": "暂无应用",
        "moreApps": "还有 {{count}} 个应用...",
        "moreApps_one": "还有 {{count}} 个应用..."
      },
      "detectedApps": {
        "title": "所有检测到的应用",
        "description": "点击分类标签可以更改应用的分类",
        "suggested": "系统推荐",
        "current": "当前分类",
        "saving": "保存中..."
      },
      "addCategory": {
        "title": "添加分类",
        "description": "创建一个新的软件分类",
        "nameLabel": "分类名称",
        "namePlaceholder": "例如：阅读",
        "descLabel": "描述（可选）",
        "descPlaceholder": "简短描述这个分类",
        "iconLabel": "选择图标",
        "scoreLabel": "效率评分",
        "distracted": "分心",
        "neutral": "中性",
        "productive": "高效",
        "categoryExists": "该分类名称已存在"
      },
      "scores": {
        "productive": "高效",
        "neutral": "中性",
        "normal": "一般",
        "distracted": "分心"
      }
    },
    "focus": {
      "title": "专注模式",
      "description": "配置专注时长、拦截方式和规则",
      "presets": {
        "title": "预设时长",
        "description": "开始专注页面上可以快速选择的时长（分钟）",
        "add": "添加",
        "placeholder": "例如 45",
        "empty": "还没有预设时长"
      },
      "strictness": {
        "title": "严格度",
        "description": "专注中触发屏蔽规则时，Dayweaver 如何反应",
        "notify": {
          "title": "仅提醒",
          "description": "记录打断，并发一条系统通知。不干预你的窗口。"
        },
        "steal_focus": {
          "title": "抢回焦点",
          "description": "额外把 Dayweaver 窗口恢复并置顶，强制让你看到提醒。"
        },
        "overlay": {
          "title": "拦截层（推荐）",
          "description": "抢回焦点后弹出一层全屏提示，必须选择「继续专注」或显式申请 5 分钟休息。不关闭任何程序，但每一次分心都要你亲手做决定。"
        },
        "minimize_other": {
          "title": "关窗（严格）",
          "description": "先把当前被屏蔽的窗口最小化，再把 Dayweaver 置顶。应用不会被关闭，数据不会丢。"
        }
      },
      "rules": {
        "title": "屏蔽与白名单",
        "description": "专注中切到屏蔽列表会触发打断提醒；白名单的应用不会被打断",
        "block": "屏蔽",
        "allow": "白名单",
        "addBlock": "添加屏蔽",
        "addAllow": "添加白名单",
        "pattern": "匹配模式",
        "matchType": "匹配类型",
        "typeProcess": "应用",
        "typeDomain": "域名",
        "patternPlaceholderProcess": "如 chrome、slack",
        "patternPlaceholderDomain": "如 example.com",
        "emptyBlock": "暂无屏蔽规则",
        "emptyAllow": "暂无白名单规则",
        "picker": {
          "description": "从最近的追踪记录中勾选，或手动输入",
          "tabRecent": "最近使用",
          "tabManual": "手动添加",
          "searchPlaceholder": "搜索应用或网站…",
          "rangeHint": "基于最近 {{days}} 天的本地追踪数据",
          "empty": "没有可添加的项目",
          "hintProcess": "输入进程名或应用名，系统会自动忽略 .exe / .app 后缀",
          "hintDomain": "只需域名即可，系统会自动去掉 https:// 和 www.",
          "addN": "添加 {{count}} 项",
          "addOne": "添加"
        }
      }
    },
    "rules": {
      "title": "规则引擎",
      "description": "设置应用匹配规则，自动分类和评分",
      "matchType": "匹配类型",
      "typeProcess": "进程名",
      "typeDomain": "域名",
      "typeTitle": "窗口标题",
      "pattern": "匹配模式",
      "patternPlaceholder": "如: chrome, example.com",
      "category": "分类",
      "noneCategory": "不指定",
      "score": "效率分",
      "empty": "暂无规则，点击「添加」创建第一条规则",
      "saveFailed": "规则保存失败，请重试。",
      "categoryMissing": "规则保存失败：所选分类已不存在，请选择其他分类。",
      "deleteFailed": "规则删除失败，请重试。"
    },
    "notifications": {
      "dailyReport": "每日报告",
      "dailyReportDesc": "每天发送一份使用总结",
      "loginRequired": "登录后可用"
    },
    "data": {
      "title": "数据管理",
      "dataManagement": {
        "title": "数据管理",
        "description": "导出、备份和清理数据",
        "databaseSize": "数据库大小",
        "databaseSizeDesc": "本地存储的活动数据",
        "eventCount": "{{count}} 条事件",
        "eventCount_one": "{{count}} 条事件",
        "trackedDays": "{{count}} 天追踪",
        "trackedDays_one": "{{count}} 天追踪",
        "appCount": "{{count}} 个应用",
        "appCount_one": "{{count}} 个应用",
        "exportCsv": "导出 CSV",
        "exportJson": "导出 JSON",
        "backupDatabase": "备份数据库",
        "backupSuccess": "数据库备份成功",
        "backupFailed": "数据库备份失败",
        "backupOverLiveDatabase": "不能把备份写到正在使用的数据库文件上，请另选一个文件。",
        "backupDialogTitle": "保存数据库备份",
        "exportRange": "导出范围",
        "exportRangeDesc": "选择要导出的时间范围",
        "range7d": "最近 7 天",
        "range30d": "最近 30 天",
        "range90d": "最近 90 天",
        "range365d": "最近 365 天",
        "rangeAll": "全部数据",
        "rangeCustom": "自定义范围",
        "rangeTooLong": "请选择不超过 20 年的范围",
        "startDate": "开始日期",
        "endDate": "结束日期",
        "clearData": "清理数据",
        "clearDataDesc": "选择要清理的数据范围",
        "clear": "清空",
        "clearActivity": "清空追踪数据",
        "clearActivityDesc": "删除所有活动记录、日汇总和热力图数据",
        "clearGamification": "清空成长数据",
        "clearGamificationDesc": "删除成就进度、打卡记录、积分和等级数据",
        "clearAll": "清空全部数据",
        "clearAllDesc": "完全重置，删除所有数据（保留表结构）",
        "clearConfirmTitle": "确认清理",
        "clearConfirmDesc": "此操作不可撤销，确定要{{scope}}吗？",
        "clearConfirmBtn": "确认清理",
        "clearSuccess": "数据已清理完成",
        "exportSuccess": "导出成功",
        "exportFailed": "导出失败",
        "exportOnlyDesktop": "导出仅在桌面应用中可用",
        "exportDialogTitle": "导出数据"
      }
    },
    "about": {
      "title": "关于",
      "version": "版本",
      "checkUpdates": "检查更新",
      "userManual": "使用手册",
      "feedback": "反馈问题",
      "checking": "正在检查更新...",
      "upToDate": "已是最新版本",
      "upToDateDesc": "当前版本 {{version}} 已是最新",
      "updateAvailable": "发现新版本",
      "newVersion": "{{current}} → {{latest}}",
      "releaseNotes": "更新说明",
      "downloadUpdate": "立即下载",
      "laterUpdate": "稍后再说",
      "checkFailed": "检查更新失败，请稍后重试",
      "linkFailed": "没有打开浏览器：没有默认浏览器接收此链接。地址：{{url}}",
      "packageFailed": "更新包未通过校验，未安装"
    }
  },
  "themeColors": {
    "ocean": "海洋蓝",
    "emerald": "翡翠绿",
    "violet": "梦幻紫",
    "rose": "玫瑰粉",
    "amber": "琥珀橙",
    "slate": "石墨灰",
    "cyan": "青碧色",
    "indigo": "靛青蓝"
  },
  "iconGroups": {
    "常用": "常用",
    "工作": "工作",
    "开发": "开发",
    "设计": "设计",
    "媒体": "媒体",
    "效率": "效率",
    "学习": "学习",
    "生活": "生活"
  },
  "categoryNames": {
    "work": "工作",
    "development": "开发",
    "cat_dev": "开发",
    "design": "设计",
    "cat_design": "设计",
    "communication": "沟通",
    "cat_comm": "沟通",
    "productivity": "效率",
    "cat_productivity": "效率",
    "learning": "学习",
    "cat_learning": "学习",
    "entertainment": "娱乐",
    "cat_entertain": "娱乐",
    "cat_media": "娱乐",
    "social": "社交",
    "cat_social": "社交",
    "media": "媒体",
    "utilities": "工具",
    "cat_utilities": "工具",
    "finance": "财务",
    "cat_finance": "财务",
    "browsing": "浏览",
    "cat_browse": "浏览",
    "documents": "文档",
    "cat_docs": "文档",
    "system": "系统",
    "other": "其他",
    "cat_other": "其他",
    "cat_work": "工作"
  },
  "categoryDescriptions": {
    "other": "未分类的软件",
    "cat_other": "未分类的软件",
    "entertainment": "游戏和娱乐软件",
    "cat_entertain": "游戏和娱乐软件",
    "cat_media": "游戏和娱乐软件",
    "development": "编程开发工具",
    "cat_dev": "编程开发工具",
    "documents": "文档编辑和办公软件",
    "cat_docs": "文档编辑和办公软件",
    "communication": "即时通讯和协作工具",
    "cat_comm": "即时通讯和协作工具",
    "browsing": "网页浏览器",
    "cat_browse": "网页浏览器",
    "design": "设计和创意工具",
    "cat_design": "设计和创意工具",
    "work": "工作相关的软件和工具",
    "cat_work": "工作相关的软件和工具",
    "productivity": "效率和生产力工具",
    "cat_productivity": "效率和生产力工具",
    "learning": "学习和教育资源",
    "cat_learning": "学习和教育资源",
    "social": "社交媒体和网络",
    "cat_social": "社交媒体和网络",
    "media": "音视频播放器",
    "utilities": "系统工具和实用程序",
    "cat_utilities": "系统工具和实用程序",
    "finance": "财务和记账工具",
    "cat_finance": "财务和记账工具",
    "system": "系统进程和服务"
  },
  "dashboard": {
    "title": "仪表盘",
    "todayOverview": "今日概览",
    "totalTime": "总时长",
    "focusTime": "专注时间",
    "efficiency": "效率",
    "topApps": "常用应用",
    "categories": "分类",
    "recentActivity": "最近活动",
    "needPermission": "需要授予权限",
    "permissionDesc": "Dayweaver 需要「辅助功能」权限来追踪您的应用使用时间。",
    "permissionStepsTitle": "请按以下步骤授权：",
    "permissionStep1": "打开「系统设置」→「隐私与安全性」→「辅助功能」",
    "permissionStep2": "在列表中找到「Dayweaver」或「dayweaver」",
    "permissionStep3": "勾选以授予权限",
    "permissionStep4": "返回此应用，点击下方按钮刷新",
    "openSettings": "打开设置页面",
    "refreshPermission": "刷新权限状态",
    "todayLabel": "今日",
    "activeTime": "活跃时长",
    "depth": "深度",
    "focusTimeLabel": "专注时间",
    "interval": "间隔",
    "idleTime": "离开时间",
    "efficiencyIndex": "效率指数",
    "realTimeRhythm": "实时节奏",
    "todayActivity": "今日活动",
    "dateActivity": "{{date}} 活动",
    "workTime": "工作时间",
    "restTime": "休息时间",
    "categoryBreakdown": "分类占比",
    "noCategoryData": "暂无分类数据",
    "unclassifiedHint": "这一天的大部分活动没有归入任何分类，因此既不计为专注也不计为分心。为你的应用指定分类后即可看到专注时间。",
    "unclassifiedAction": "指定分类",
    "appRanking": "应用排行",
    "topN": "前 {{count}} 名",
    "noAppData": "暂无应用使用数据",
    "noAppDataHint": "开始使用应用后，数据将显示在这里",
    "topWebsites": "常用网站",
    "topPages": "常看页面",
    "noWebsiteData": "暂无网站访问数据",
    "noWebsiteDataHint": "使用浏览器后，网站访问时长将显示在这里",
    "noPageData": "暂无页面访问数据",
    "noPageDataHint": "浏览器页面标题追踪生效后，页面级数据会显示在这里",
    "urlTrackingDisabled": "浏览器 URL 追踪已关闭",
    "urlTrackingDisabledHint": "在「设置」中开启「记录网站域名」以追踪网站访问时长",
    "visits": "{{count}} 次访问",
    "visits_one": "{{count}} 次访问",
    "tooltipActiveTime": "活跃时间: {{value}}分钟",
    "tooltipIdleTime": "离开时间: {{value}}分钟",
    "chartActiveTime": "活跃时间",
    "chartIdleTime": "离开时间",
    "efficiencyTooltip": "由各应用所属分类的效率权重（-1 到 +1）× 使用时长加权计算。可在「分类」设置中调整。",
    "activeStreak": "连续活跃",
    "streakDays": "{{days}} 天",
    "todayPoints": "今日积分",
    "nextLevel": "距离下一等级",
    "nearUnlock": "即将解锁",
    "viewAll": "查看全部",
    "almostThere": "就差一点",
    "noNearAchievements": "暂无即将解锁的成就"
  },
  "timeline": {
    "title": "时间线",
    "noActivity": "暂无活动",
    "granularity5min": "5分钟",
    "granularity15min": "15分钟",
    "granularity30min": "30分钟",
    "granularity60min": "1小时",
    "fullscreen": "全屏查看",
    "visualTimeline": "可视化时间线",
    "activityDetails": "活动详情",
    "detailSegments": "明细",
    "detailHourlyApp": "本小时应用总时长",
    "noActivityRecord": "暂无活动记录",
    "noActivityHint": "开始追踪后，你的活动将显示在这里",
    "noTimelineData": "暂无时间线数据",
    "idle": "离开",
    "moreApps": "+{{count}} 个应用",
    "moreApps_one": "+{{count}} 个应用",
    "noActivity2": "无活动",
    "secondsUnit": "秒",
    "efficiencyLabel": "效率 {{value}}%",
    "editCategory": "编辑分类",
    "markPrivate": "标记为私密",
    "mergePrevious": "合并到上一条",
    "totalMinutes": "合计 {{value}}m",
    "segmentsRegion": "活动明细（最新的在前）",
    "hourlyRegion": "每小时的应用时长",
    "fullscreenRegion": "当天的时间线与图例",
    "visualTimelineDate": "可视化时间线 - {{date}}"
  },
  "heatmap": {
    "title": "热力图",
    "weekdays": {
      "sun": "周日",
      "mon": "周一",
      "tue": "周二",
      "wed": "周三",
      "thu": "周四",
      "fri": "周五",
      "sat": "周六"
    },
    "weekdaysShort": {
      "sun": "日",
      "mon": "一",
      "tue": "二",
      "wed": "三",
      "thu": "四",
      "fri": "五",
      "sat": "六"
    },
    "timeRange": "时间范围",
    "timeRange7d": "7 天",
    "timeRange30d": "30 天",
    "timeRange90d": "90 天",
    "timeRange365d": "365 天",
    "metricActive": "活跃时长",
    "metricProductivity": "效率评分",
    "metricFocus": "专注",
    "calendarView": "日历视图",
    "hourlyView": "小时分布",
    "weekComparison": "周对比",
    "currentStreak": "当前连续",
    "longestStreak": "最长连续",
    "totalActiveTime": "总活跃时长",
    "avgEfficiency": "平均效率",
    "activeDays": "活跃天数",
    "weekOverWeek": "周环比",
    "activityCalendar": "活动日历",
    "hourlyDistribution": "过去7天小时分布",
    "thisWeekVsLastWeek": "本周 vs 上周",
    "bestRecord": "最佳记录",
    "noHeatmapData": "暂无热力图数据",
    "noHeatmapDataHint": "开始追踪后，你的活动热力图将显示在这里",
    "thisWeek": "本周",
    "lastWeek": "上周",
    "tooltipActive": "活跃: {{value}}分钟",
    "tooltipEfficiency": "效率: {{value}}%",
    "tooltipFocus": "专注",
    "legendLessActive": "少",
    "legendMoreActive": "多",
    "legendLowEfficiency": "低",
    "legendHighEfficiency": "高",
    "noData": "无数据",
    "detailActive": "活跃",
    "detailFocus": "专注",
    "detailEfficiency": "效率"
  },
  "apps": {
    "title": "应用统计",
    "totalApps": "应用总数",
    "usageTime": "使用时长",
    "today": "今天",
    "thisWeek": "本周",
    "thisMonth": "本月",
    "totalDuration": "总时长",
    "appUsageStats": "应用使用统计",
    "noAppData": "暂无应用使用数据",
    "noAppDataHint": "开始追踪后，你的应用使用统计将显示在这里",
    "categoryBreakdown": "分类占比",
    "noCategoryData": "暂无分类数据",
    "weekTrend": "周趋势",
    "trendDeveloping": "趋势数据积累中",
    "selectAppForTrend": "点击左侧应用查看周趋势",
    "weekTrendFor": "{{name}} 周趋势"
  },
  "goals": {
    "title": "目标",
    "noGoals": "暂无目标",
    "addGoal": "添加目标",
    "goalSetting": "目标设定",
    "goalSettingDesc": "设定每日目标，追踪你的进度",
    "newGoal": "新建目标",
    "createNewGoal": "创建新目标",
    "goalType": "目标类型",
    "goalCategory": "分类",
    "chooseCategory": "选择分类",
    "categoryRequired": "请为此目标选择一个分类",
    "targetRangeHours": "请输入 0 到 24 小时之间的目标",
    "targetRangePercent": "请输入 0 到 100 之间的百分比",
    "goalName": "目标名称",
    "goalNamePlaceholder": "例如：每日深度工作",
    "goalValue": "目标值 ({{unit}})",
    "goalValuePlaceholder": "例如：{{example}}",
    "createGoal": "创建目标",
    "noGoalMessage": "还没有设定目标\n点击「新建目标」开始吧",
    "noGoalDesc": "设定目标，让每天的努力都有方向。",
    "progress": "进度",
    "completed": "已完成",
    "goalTrackingTip": "目标追踪提示",
    "goalTrackingTipDesc": "目标进度会根据你的实际使用数据自动更新。完成每日目标可获得积分奖励！",
    "dailyFocus": "每日专注时长",
    "dailyActive": "每日活跃时长",
    "categoryLimit": "分类时间限制",
    "categoryTarget": "分类时间目标",
    "efficiencyGoal": "效率目标",
    "unitHour": "小时",
    "unitPercent": "%",
    "formatHour": "{{hours}}小时",
    "formatHourMinute": "{{hours}}小时 {{minutes}}分钟",
    "formatMinute": "{{minutes}}分钟"
  },
  "achievements": {
    "title": "成就",
    "locked": "未解锁",
    "unlocked": "已解锁",
    "achievementCenter": "成就中心",
    "achievementCenterDesc": "记录你的每一个里程碑",
    "unlockedCount": "已解锁",
    "totalPoints": "累计积分",
    "completionRate": "完成度",
    "all": "全部",
    "beginner": "入门",
    "intermediate": "进阶",
    "expert": "专家",
    "hidden": "隐藏",
    "categoryBeginner": "入门成就",
    "categoryBeginnerDesc": "开始你的时间管理之旅",
    "categoryIntermediate": "进阶成就",
    "categoryIntermediateDesc": "坚持才能看到改变",
    "categoryExpert": "专家成就",
    "categoryExpertDesc": "你已经是时间管理大师",
    "categoryHidden": "隐藏成就",
    "categoryHiddenDesc": "发现隐藏的惊喜",
    "rarityCommon": "普通",
    "rarityRare": "稀有",
    "rarityEpic": "史诗",
    "rarityLegendary": "传说",
    "pointsUnit": "分",
    "unlockedDate": "解锁",
    "unlockToast": "成就解锁！",
    "celebrationTitle": "成就达成！",
    "celebrationPoints": "+{{points}} 积分",
    "celebrationClose": "太棒了",
    "newBadge": "NEW",
    "seasonal": {
      "label": "限时",
      "remaining": "剩{{days}}天",
      "expired": "已过期",
      "collected": "限时珍藏"
    },
    "items": {
      "ach_first_day": {
        "name": "初次启程",
        "description": "完成第一天的时间追踪"
      },
      "ach_focus_1h": {
        "name": "专注入门",
        "description": "累计专注 1 小时"
      },
      "ach_category_3": {
        "name": "分类达人",
        "description": "自定义 3 个应用分类"
      },
      "ach_first_goal": {
        "name": "设定目标",
        "description": "创建第一个每日目标"
      },
      "ach_active_3h": {
        "name": "初露头角",
        "description": "单日活跃超过 3 小时"
      },
      "ach_focus_2h": {
        "name": "专注大师",
        "description": "单次专注超过 2 小时"
      },
      "ach_efficiency_80": {
        "name": "效率达人",
        "description": "单日效率指数超过 80%"
      },
      "ach_streak_7": {
        "name": "坚持不懈",
        "description": "连续 7 天完成每日目标"
      },
      "ach_early_bird": {
        "name": "早起鸟儿",
        "description": "连续 5 天在 8:00 前开始工作"
      },
      "ach_focus_10h": {
        "name": "专注进阶",
        "description": "累计专注 10 小时"
      },
      "ach_100_days": {
        "name": "百日征程",
        "description": "使用 Dayweaver 满 100 天"
      },
      "ach_1000h": {
        "name": "千小时俱乐部",
        "description": "累计专注 1000 小时"
      },
      "ach_perfect_week": {
        "name": "完美一周",
        "description": "一周 7 天都达成每日目标"
      },
      "ach_master": {
        "name": "自律大师",
        "description": "连续 30 天每日效率超过 70%"
      },
      "ach_focus_100h": {
        "name": "专注专家",
        "description": "累计专注 100 小时"
      },
      "ach_code_maniac": {
        "name": "代码狂人",
        "description": "单日 VS Code 使用超过 8 小时"
      },
      "ach_designer": {
        "name": "设计之眼",
        "description": "单日设计类应用超过 6 小时"
      },
      "ach_weekend": {
        "name": "周末战士",
        "description": "周六或周日专注超过 6 小时"
      },
      "ach_night_owl": {
        "name": "夜猫子",
        "description": "累计 22:00 后专注 10 小时"
      },
      "ach_checkin_7": {
        "name": "签到新手",
        "description": "累计使用 Dayweaver 7 天"
      },
      "ach_active_5h": {
        "name": "全力以赴",
        "description": "单日活跃超过 5 小时"
      },
      "ach_streak_30": {
        "name": "钢铁意志",
        "description": "连续 30 天完成每日目标"
      },
      "ach_marathon": {
        "name": "专注马拉松",
        "description": "单次专注超过 4 小时"
      },
      "ach_focus_500h": {
        "name": "专注传奇",
        "description": "累计专注 500 小时"
      },
      "ach_focus_day_1h": {
        "name": "日课一时",
        "description": "单日专注满 1 小时"
      },
      "ach_focus_50h": {
        "name": "专注半百",
        "description": "累计专注 50 小时"
      },
      "ach_usage_30": {
        "name": "月度常客",
        "description": "累计使用 30 天"
      },
      "ach_streak_14": {
        "name": "双周坚持",
        "description": "连续 14 天完成每日目标"
      },
      "ach_eff_streak_7": {
        "name": "效率周",
        "description": "连续 7 天效率超过 70%"
      },
      "ach_focus_250h": {
        "name": "专注精英",
        "description": "累计专注 250 小时"
      },
      "ach_usage_365": {
        "name": "年度达人",
        "description": "累计使用 365 天"
      },
      "ach_early_10": {
        "name": "晨型达人",
        "description": "连续 10 天 8:00 前开始工作"
      },
      "ach_efficiency_90": {
        "name": "极致效率",
        "description": "单日效率指数超过 90%"
      },
      "ach_total_active_100h": {
        "name": "活力百时",
        "description": "累计活跃 100 小时"
      },
      "ach_night_50h": {
        "name": "深夜传奇",
        "description": "累计 22:00 后专注 50 小时"
      },
      "ach_weekend_8h": {
        "name": "周末铁人",
        "description": "周末单日专注超过 8 小时"
      },
      "ach_active_8h": {
        "name": "超级活跃",
        "description": "单日活跃超过 8 小时"
      },
      "ach_category_6": {
        "name": "分类专家",
        "description": "自定义 6 个应用分类"
      },
      "ach_dev_6h": {
        "name": "开发达人",
        "description": "单日开发类应用超过 6 小时"
      },
      "ach_app_variety": {
        "name": "应用博览",
        "description": "单日使用 10 个不同应用"
      },
      "ach_multi_cat_3": {
        "name": "多面手",
        "description": "单日使用 3 个不同分类的应用"
      },
      "ach_multi_cat_5": {
        "name": "全栈选手",
        "description": "单日使用 5 个不同分类的应用"
      },
      "ach_new_year": {
        "name": "新年之始",
        "description": "元旦当天使用 Dayweaver"
      },
      "ach_active_streak_30": {
        "name": "满勤月",
        "description": "连续 30 天每天都有活跃记录"
      },
      "ach_comm_3h": {
        "name": "沟通达人",
        "description": "单日沟通类应用超过 3 小时"
      },
      "ach_browse_4h": {
        "name": "网海冲浪",
        "description": "单日浏览类应用超过 4 小时"
      },
      "ach_streak_active_3": {
        "name": "初见坚持",
        "description": "连续活跃 3 天"
      },
      "ach_streak_active_5": {
        "name": "五日之约",
        "description": "连续活跃 5 天"
      },
      "ach_streak_active_7": {
        "name": "一周不断",
        "description": "连续活跃 7 天"
      },
      "ach_streak_active_10": {
        "name": "十日征途",
        "description": "连续活跃 10 天"
      },
      "ach_streak_active_14": {
        "name": "双周如一",
        "description": "连续活跃 14 天"
      },
      "ach_streak_active_21": {
        "name": "习惯养成",
        "description": "连续活跃 21 天"
      },
      "ach_streak_active_45": {
        "name": "坚如磐石",
        "description": "连续活跃 45 天"
      },
      "ach_streak_active_60": {
        "name": "双月无缺",
        "description": "连续活跃 60 天"
      },
      "ach_streak_active_90": {
        "name": "季度传说",
        "description": "连续活跃 90 天"
      },
      "ach_streak_active_180": {
        "name": "半年不断",
        "description": "连续活跃 180 天"
      },
      "ach_streak_active_365": {
        "name": "全年无休",
        "description": "连续活跃 365 天"
      },
      "ach_hunter_10": {
        "name": "成就猎人",
        "description": "累计解锁 10 个成就"
      },
      "ach_hunter_20": {
        "name": "收藏家",
        "description": "累计解锁 20 个成就"
      },
      "ach_hunter_30": {
        "name": "博物馆长",
        "description": "累计解锁 30 个成就"
      },
      "ach_comeback": {
        "name": "浴火重生",
        "description": "3 天以上不活跃后重新回归"
      },
      "ach_daily_10min": {
        "name": "打卡到此",
        "description": "单日活跃满 10 分钟"
      },
      "ach_spring_focus": {
        "name": "春日特训",
        "description": "春季限时：单日专注超过 3 小时"
      },
      "ach_halloween": {
        "name": "万圣节冲刺",
        "description": "万圣节限时：单日活跃超过 4 小时"
      },
      "ach_year_end": {
        "name": "年终冲刺",
        "description": "年末限时：单日效率超过 85%"
      },
      "ach_deep_work": {
        "name": "深度工作",
        "description": "单日最长专注会话 ≥ 2 小时"
      },
      "ach_app_sampler_5": {
        "name": "App 尝鲜官",
        "description": "单日使用 5 款及以上应用"
      },
      "ach_cat_explorer_4": {
        "name": "领域探索者",
        "description": "单日覆盖 4 个及以上应用分类"
      },
      "ach_early_30": {
        "name": "晨型三十天",
        "description": "连续 30 天早 9 点前就开始工作"
      },
      "ach_eff_streak_14": {
        "name": "高效双周",
        "description": "连续 14 天效率 ≥ 80%"
      },
      "ach_usage_180": {
        "name": "半年老友",
        "description": "使用 Dayweaver 累计 180 天"
      },
      "ach_focus_2000h": {
        "name": "两千时大师",
        "description": "累计专注 2000 小时"
      },
      "ach_active_streak_100": {
        "name": "百日不缺勤",
        "description": "连续 100 天都有活跃记录"
      },
      "ach_hunter_50": {
        "name": "成就猎人·Ⅴ",
        "description": "解锁 50 个成就"
      },
      "ach_focus_session_4h": {
        "name": "心流入定",
        "description": "单日最长专注会话 ≥ 4 小时"
      },
      "ach_focus_5h": {
        "name": "5 小时俱乐部",
        "description": "累计专注 5 小时"
      },
      "ach_focus_25h": {
        "name": "专注二十五",
        "description": "累计专注 25 小时"
      },
      "ach_focus_75h": {
        "name": "七十五进阶",
        "description": "累计专注 75 小时"
      },
      "ach_focus_750h": {
        "name": "七百五大关",
        "description": "累计专注 750 小时"
      },
      "ach_focus_1500h": {
        "name": "专注一千五",
        "description": "累计专注 1500 小时"
      },
      "ach_focus_day_30m": {
        "name": "小试牛刀",
        "description": "单日专注 30 分钟"
      },
      "ach_focus_day_3h": {
        "name": "深度三小时",
        "description": "单日专注 3 小时"
      },
      "ach_focus_day_6h": {
        "name": "全神贯注",
        "description": "单日专注 6 小时"
      },
      "ach_focus_day_8h": {
        "name": "超长待机",
        "description": "单日专注 8 小时"
      },
      "ach_focus_session_30m": {
        "name": "半小时心流",
        "description": "单次专注会话 30 分钟"
      },
      "ach_focus_session_60m": {
        "name": "一小时心流",
        "description": "单次专注会话 60 分钟"
      },
      "ach_focus_session_3h": {
        "name": "三小时心流",
        "description": "单次专注会话 3 小时"
      },
      "ach_active_2h": {
        "name": "首个两小时",
        "description": "单日活跃 2 小时"
      },
      "ach_active_10h": {
        "name": "十小时超人",
        "description": "单日活跃 10 小时"
      },
      "ach_active_12h": {
        "name": "十二小时战士",
        "description": "单日活跃 12 小时"
      },
      "ach_usage_60": {
        "name": "两月同行",
        "description": "累计使用 60 天"
      },
      "ach_usage_500": {
        "name": "五百日挚友",
        "description": "累计使用 500 天"
      },
      "ach_goal_streak_3": {
        "name": "目标三连击",
        "description": "连续 3 天完成目标"
      },
      "ach_early_start_5": {
        "name": "晨起五连",
        "description": "连续 5 天早 9 点前开工"
      },
      "ach_early_start_14": {
        "name": "晨起双周",
        "description": "连续 14 天早 9 点前开工"
      },
      "ach_eff_streak_30": {
        "name": "高效月度",
        "description": "连续 30 天效率 ≥ 80%"
      },
      "ach_efficiency_95": {
        "name": "接近完美",
        "description": "单日效率达到 95%"
      },
      "ach_efficiency_100": {
        "name": "完美一日",
        "description": "单日效率达到 100%"
      },
      "ach_hunter_40": {
        "name": "成就猎人·Ⅳ",
        "description": "解锁 40 个成就"
      }
    }
  },
  "reports": {
    "title": "报告",
    "generateReport": "生成报告",
    "weeklyReport": "周报告",
    "monthlyReport": "月报告",
    "reportsTitle": "报告",
    "reportsDesc": "查看周报和月报，了解你的时间使用趋势",
    "weeklyTab": "周报告",
    "monthlyTab": "月报告",
    "customTab": "自定义",
    "websitesTab": "网站",
    "topWebsitesWeekly": "本周常用网站",
    "topWebsitesMonthly": "本月常用网站",
    "topPages": "常看页面",
    "topPagesWeekly": "本周常看页面",
    "topPagesMonthly": "本月常看页面",
    "domain": "域名",
    "visitCount": "{{count}} 次",
    "noPageData": "暂无页面级数据",
    "noPageDataDesc": "当页面标题成功采集后，这里会显示更细的页面使用统计",
    "analysisTitle": "网站分析",
    "analysisEmpty": "网站数据还不够",
    "analysisEmptyDesc": "继续正常浏览，Dayweaver 会在这里总结你的网站使用习惯",
    "analysisTotalWebTime": "网站总时长",
    "analysisDomainCount": "已追踪域名",
    "analysisPageCount": "已追踪页面",
    "analysisVisitCount": "网站访问次数",
    "analysisTopDomain": "{{domain}} 是你的主要网站，累计 {{duration}}，占网站时间的 {{share}}%。",
    "analysisTopPage": "你停留最久的页面是 {{domain}} 上的“{{page}}”，时长 {{duration}}。",
    "analysisVisitDepth": "共记录 {{visits}} 次访问，平均每次停留 {{avg}}。",
    "analysisFocusMix": "已识别的网站里，偏专注类网站约占 {{focus}}%，偏分心类网站约占 {{distract}}%。",
    "customStart": "开始日期",
    "customEnd": "结束日期",
    "customQuery": "查询",
    "customDateError": "结束日期不能早于开始日期",
    "customDateRangeMax": "最大查询范围为 90 天",
    "customDateInvalid": "请选择有效的开始和结束日期",
    "customNoData": "暂无数据",
    "customNoDataDesc": "选择日期范围后点击「查询」",
    "totalActive": "总活跃时长",
    "totalFocus": "总专注时长",
    "totalActiveTime": "总活跃时间",
    "focusTime": "专注时间",
    "goalsCompleted": "完成目标",
    "achievementsUnlocked": "解锁成就",
    "efficiencyScore": "效率评分",
    "dailyStats": "每日统计",
    "appRanking": "应用排行",
    "noWeeklyData": "暂无本周数据",
    "noWeeklyDataDesc": "至少需要 3 天的追踪数据才能生成周报告。继续使用 Dayweaver，数据会逐渐积累。",
    "noMonthlyData": "暂无本月数据",
    "noMonthlyDataDesc": "本月数据还不够。追踪满 7 天后即可查看此部分。",
    "dailyAvgActive": "日均活跃 {{value}}",
    "dailyAvgFocus": "日均专注 {{value}}",
    "dailyAvgActiveLabel": "日均活跃",
    "dailyAvgFocusLabel": "日均专注",
    "checkInDays": "打卡天数",
    "longestStreak": "最长连续",
    "longestStreakDays": "{{count}} 天",
    "longestStreakDays_one": "{{count}} 天",
    "monthlyEfficiency": "月度效率",
    "weekdayMon": "一",
    "weekdayTue": "二",
    "weekdayWed": "三",
    "weekdayThu": "四",
    "weekdayFri": "五",
    "weekdaySat": "六",
    "weekdaySun": "日",
    "weekdayPrefix": "周",
    "months": {
      "jan": "一月",
      "feb": "二月",
      "mar": "三月",
      "apr": "四月",
      "may": "五月",
      "jun": "六月",
      "jul": "七月",
      "aug": "八月",
      "sep": "九月",
      "oct": "十月",
      "nov": "十一月",
      "dec": "十二月"
    }
  },
  "profile": {
    "title": "个人",
    "personalCenter": "个人中心",
    "personalCenterDesc": "查看你的等级、积分和成长记录",
    "level": "等级 {{level}}",
    "nextLevel": "距离下一等级",
    "unlockedPrivileges": "已解锁: {{privileges}}",
    "consecutiveCheckIn": "连续打卡",
    "longestConsecutive": "最长连续",
    "totalFocus": "累计专注",
    "usageDays": "使用天数",
    "protectionCard": "保护卡",
    "milestoneHint": "距离 {{days}} 天里程碑还差",
    "milestoneRemaining": "{{remaining}} 天",
    "milestoneRemaining_one": "{{remaining}} 天",
    "milestoneReward": "达成可获得 +{{reward}} 积分奖励",
    "checkInCalendar": "打卡日历",
    "totalCheckInDays": "总打卡天数",
    "pointsLog": "积分记录",
    "noPointsLog": "暂无积分记录",
    "levelDescription": "等级说明",
    "featuredBadges": "精选徽章",
    "selectBadge": "选择徽章",
    "selectBadgeDesc": "从已解锁的成就中选择展示徽章",
    "noUnlockedBadges": "暂无已解锁的成就徽章",
    "unlockedAchievements": "已解锁成就",
    "rarestAchievement": "最稀有成就",
    "privileges": {
      "customAvatar": "解锁自定义头像",
      "basicThemes": "解锁基础主题",
      "statsBadgeShowcase": "解锁统计徽章展示",
      "advancedThemes": "解锁高级主题",
      "customReminderSounds": "解锁自定义提醒音",
      "anonymousLeaderboard": "解锁排行榜匿名显示",
      "exclusiveAvatarFrame": "解锁专属头像框",
      "allThemes": "解锁所有主题"
    },
    "levelNames": {
      "1": "新手",
      "2": "入门者",
      "3": "学徒",
      "4": "实践者",
      "5": "专注者",
      "6": "修行者",
      "7": "大师",
      "8": "宗师",
      "9": "传说",
      "10": "神话"
    }
  },
  "login": {
    "createAccount": "创建账号",
    "welcomeBack": "欢迎回来",
    "createAccountDesc": "输入详细信息创建账号",
    "loginDesc": "输入邮箱和密码登录",
    "name": "姓名",
    "namePlaceholder": "请输入姓名",
    "email": "邮箱",
    "emailPlaceholder": "请输入邮箱",
    "password": "密码",
    "passwordPlaceholder": "请输入密码",
    "confirmPassword": "确认密码",
    "showPasswordOf": "显示{{field}}",
    "confirmPasswordPlaceholder": "请确认密码",
    "agreeTerms": "我已阅读并同意",
    "termsOfService": "《用户使用协议》",
    "and": "和",
    "privacyPolicy": "《隐私协议》",
    "creatingAccount": "创建中...",
    "loggingIn": "登录中...",
    "createAccountBtn": "创建账号",
    "loginBtn": "登录",
    "hasAccount": "已有账号？",
    "noAccount": "还没有账号？",
    "switchToLogin": "登录",
    "switchToSignUp": "创建账号",
    "errorAgreeTerms": "请先阅读并同意用户协议与隐私协议。",
    "errorName": "请输入姓名",
    "errorEmail": "请输入有效的邮箱地址",
    "errorPassword": "密码至少需要8个字符",
    "errorPasswordMismatch": "两次密码输入不一致",
    "errorGeneric": "操作失败，请重试",
    "errorVerificationCode": "请输入6位验证码",
    "errorSendCode": "发送验证码失败，请重试",
    "sendCodeBtn": "发送验证码",
    "resendCodeBtn": "重新发送",
    "resendCode": "重新发送 ({{seconds}}s)",
    "verificationCode": "验证码",
    "verificationCodePlaceholder": "请输入6位验证码",
    "codeSentSuccess": "验证码已发送到您的邮箱",
    "rememberMe": "记住密码",
    "checkingAuth": "正在检查登录状态...",
    "forgotPassword": "忘记密码？",
    "resetPassword": "重置密码",
    "resetPasswordDesc": "输入你的邮箱以接收验证码",
    "enterResetCode": "输入发送到你邮箱的 6 位验证码",
    "newPassword": "新密码",
    "newPasswordPlaceholder": "请输入新密码",
    "confirmNewPassword": "确认新密码",
    "confirmNewPasswordPlaceholder": "请再次输入新密码",
    "resetPasswordBtn": "重置密码",
    "passwordResetSuccess": "密码重置成功！请使用新密码登录。",
    "backToLogin": "返回登录",
    "enterNewPassword": "请输入你的新密码",
    "resetting": "重置中...",
    "verifyCodeBtn": "验证",
    "verifying": "验证中..."
  },
  "startupNetwork": {
    "offlineTitle": "当前设备似乎没有连接网络",
    "offlineDescription": "请检查 Wi-Fi、网线或系统网络设置，恢复连接后重新检测。",
    "unreachableTitle": "暂时无法连接服务",
    "unreachableDescription": "请稍后重新检测，或检查网络代理设置。",
    "retry": "重新检测"
  },
  "categories": {
    "title": "分类管理",
    "subtitle": "管理软件分类，为不同应用设置效率评分",
    "addCategory": "添加分类",
    "categoryList": "分类列表",
    "totalCategories": "共 {{count}} 个分类",
    "customTag": "自定义",
    "appsCount": "{{count}} 个应用",
    "allDetectedApps": "所有检测到的应用",
    "detectedAppsDesc": "点击分类标签可以更改应用的分类",
    "noDetectedAppsHint": "开始追踪后，使用过的应用会出现在这里",
    "noDetectedApps": "暂无检测到的应用",
    "noDetectedAppsDesc": "还没有记录到任何应用",
    "searchApps": "搜索应用",
    "appsInCategory": "该分类下的应用",
    "noAppsInCategory": "该分类下暂无应用",
    "noAppsInCategoryHint": "在下方列表中为应用选择这个分类",
    "addCategoryTitle": "添加分类",
    "addCategoryDesc": "创建一个新的软件分类",
    "categoryName": "分类名称",
    "categoryNamePlaceholder": "例如：阅读",
    "descriptionLabel": "描述（可选）",
    "descriptionPlaceholder": "简短描述这个分类",
    "colorLabel": "颜色",
    "efficiencyScore": "效率评分",
    "distracted": "分心",
    "neutral": "中性",
    "productive": "高效",
    "categoryExists": "该分类名称已存在",
    "scoreProductive": "高效",
    "scoreNeutral": "中性",
    "scoreNormal": "一般",
    "scoreDistracted": "分心",
    "other": "其他"
  },
  "checkInCalendar": {
    "weekdays": [
      "日",
      "一",
      "二",
      "三",
      "四",
      "五",
      "六"
    ],
    "checkInDays": "打卡 {{count}} 天",
    "checkInDays_one": "打卡 {{count}} 天",
    "today": "今天",
    "tierBasic": "基础",
    "tierStandard": "标准",
    "tierQuality": "优质",
    "tierPerfect": "完美",
    "tierProtected": "保护"
  },
  "legal": {
    "updatedAt": "更新日期：{{date}}",
    "close": "关闭"
  },
  "sync": {
    "restore": {
      "title": "恢复数据",
      "desc": "检测到云端已有你的数据，是否恢复到本设备？",
      "settingsDesc": "从云端下载并恢复数据到本设备。",
      "fromCloud": "从云端恢复",
      "totalRecords": "共 {{count}} 条记录",
      "events": "活动记录",
      "pages": "第 {{page}} / {{total}} 页",
      "restoring": "正在恢复数据...",
      "complete": "恢复完成",
      "completeDesc": "已恢复 {{count}} 条记录",
      "error": "恢复失败",
      "start": "开始恢复",
      "skip": "跳过",
      "cancel": "取消",
      "close": "关闭"
    },
    "device": {
      "thisDevice": "本设备",
      "allDevices": "所有设备",
      "switchDevice": "切换设备",
      "noData": "该设备暂无数据",
      "remoteLoading": "正在加载云端数据..."
    },
    "syncing": "同步中...",
    "failed": "同步失败",
    "lastSync": "已同步",
    "retry": "重试"
  },
  "notifications": {
    "achievementUnlocked": "🏆 成就解锁！",
    "achievementBody": "{{name}} - {{description}}",
    "goalCompleted": "🎯 目标完成！",
    "goalCompletedBody": "恭喜！你已完成目标: {{goalName}}",
    "checkInReminder": "📅 打卡提醒",
    "checkInReminderBody": "今天还没有打卡哦，继续保持你的连续记录！",
    "streakMilestone": "🔥 连续打卡里程碑！",
    "streakMilestoneBody": "太棒了！你已经连续打卡 {{days}} 天！",
    "checkInSuccess": "✅ 今日打卡完成！",
    "checkInSuccessBody": "今天的打卡已完成，继续加油！",
    "checkInSuccessStreakBody": "你已连续打卡 {{days}} 天，坚持就是胜利！",
    "nearCompletion": "即将达成！",
    "nearCompletionBody": "你距离「{{name}}」已完成 {{progress}}%，继续保持！",
    "goalOvertime": "⏰ 已超出目标限制",
    "goalOvertimeBody": "「{{goalName}}」的使用时间已超出今日限制，注意休息哦！",
    "weeklySummary": "📊 上周工作摘要",
    "weeklySummaryBody": "上周你工作了 {{hours}} 小时，效率评分 {{score}}%"
  },
  "dailyQuests": {
    "title": "每日任务",
    "allDone": "今日任务全部完成！",
    "bonusEarned": "已获得 +{{points}} 积分奖励",
    "bonusLocked": "完成全部任务可获得 +{{points}} 积分",
    "types": {
      "focus_30m": "专注 30 分钟",
      "active_1h": "活跃 1 小时",
      "app_variety": "使用 3 个不同应用",
      "efficiency_80": "效率达到 80%",
      "cat_variety": "使用 3 个不同分类的应用",
      "goal_complete": "完成一个目标",
      "early_start": "早上 9 点前开始工作"
    }
  },
  "emptyState": {
    "goalsNoGoalDesc": "设定目标，让每天的努力都有方向。",
    "reportsNoWeeklyDesc": "需要至少 3 天追踪数据才能生成周报告。继续使用 Dayweaver，数据会逐渐积累。",
    "reportsNoMonthlyDesc": "本月还没有足够的数据。追踪 7 天后这里会亮起来。"
  },
  "aiInsight": {
    "title": "AI 本周洞察",
    "loading": "正在分析你的数据...",
    "unavailable": "本周数据正在分析中，稍后再试。",
    "consentTitle": "开启 AI 洞察",
    "consentDesc": "分享你的聚合统计数据（非原始记录），获取个性化建议。",
    "consentCta": "同意并开启 →"
  },
  "focus": {
    "title": "专注模式",
    "start": "开始专注",
    "cancel": "放弃",
    "confirmCancel": "确认放弃？",
    "min": "分钟",
    "distraction": "切到了 {{app}}",
    "backToFocus": "回到专注",
    "noPresets": "还没有预设时长，去设置里添加",
    "openSettings": "打开设置",
    "endFailed": "会话未能结束：{{error}}",
    "retry": "重试",
    "intercept": {
      "title": "你正在专注",
      "remaining": "还剩 {{m}}:{{s}}",
      "body": "刚刚检测到你切到了 {{app}}。回到专注，还是真的需要几分钟？",
      "return": "继续专注",
      "break": "让我用 {{m}} 分钟",
      "breakWaiting": "让我用 {{m}} 分钟（{{s}}s）"
    },
    "progressOf": "{{done}} / {{total}} 分钟",
    "sessionStats": {
      "title": "本会话",
      "distract": "干扰",
      "blocked": "已屏蔽"
    },
    "weekTrend": {
      "title": "本周趋势",
      "empty": "过去 7 天没有完成会话"
    },
    "goal": {
      "title": "今日专注目标",
      "noGoal": "未设置目标",
      "createGoal": "去创建",
      "progress": "{{done}} / {{total}} 分钟"
    },
    "recent": {
      "title": "最近会话",
      "empty": "还没有完成过专注",
      "completed": "{{min}} 分钟",
      "cancelled": "{{min}} 分钟（已放弃）"
    },
    "rules": {
      "title": "本次会话屏蔽",
      "empty": "暂无屏蔽规则",
      "manage": "管理规则"
    },
    "summary": {
      "title": "本次专注",
      "durationLine": "{{min}} 分钟 · {{count}} 次干扰",
      "durationLine_one": "{{min}} 分钟 · {{count}} 次干扰",
      "startAnother": "再来一轮",
      "done": "完成"
    }
  },
  "celebration": {
    "milestone": "专注里程碑",
    "focus25Title": "专注 25 分钟！",
    "focus25Desc": "完成了一个番茄钟，你正在进入状态！",
    "focus60Title": "专注整整 1 小时！",
    "focus60Desc": "深度工作中，大脑正在全力运转，坚持就是胜利！",
    "focus90Title": "连续专注 90 分钟！",
    "focus90Desc": "顶级专注状态，你今天的工作质量一定很高！",
    "keepGoing": "继续加油！"
  },
  "goalSuggestion": {
    "history": "根据你的历史数据推荐",
    "template": "推荐模板"
  },
  "onboarding": {
    "languageSwitcher": "切换语言",
    "welcomeTitle": "欢迎使用 Dayweaver",
    "welcomeSubtitle": "让 AI 帮你看清时间去哪了",
    "welcomeDesc": "自动追踪你的工作时间，在你专注时给你鼓励，帮你养成更好的工作习惯。",
    "getStarted": "开始设置",
    "permissionTitle": "需要一个权限",
    "permissionDesc": "Dayweaver 需要「辅助功能」权限才能自动记录你在使用哪些应用。",
    "permissionPrivacy": "追踪数据保存在这台电脑上的本地 SQLite 文件中，登录账号后会通过 TLS 加密同步到我们的服务器，便于跨设备使用。我们不会共享给第三方。",
    "permissionDenied": "权限未授权。请在系统设置中允许 Dayweaver，然后点击「已授权，继续」。",
    "permissionGranted": "权限已授权！正在进入...",
    "openSettings": "打开系统设置授权",
    "checking": "检查中...",
    "alreadyGranted": "已授权，继续",
    "skipPermission": "暂时跳过（部分功能不可用）",
    "addressReadingDesc": "为了记录你访问的网站，Dayweaver 需要读取前台浏览器的地址栏。点击「授权」会为此开启桌面的辅助功能支持，桌面会将其保存为你的设置。",
    "authorize": "授权",
    "authorizeFailed": "无法开启桌面的辅助功能支持，浏览器网址将不会被记录。",
    "noSettingsProgram": "此桌面没有可打开的设置程序。点击「授权」即可让 Dayweaver 读取浏览器网址。",
    "neitherWorked": "无法开启桌面的辅助功能支持，此桌面也没有可打开的设置程序。请在桌面自身的设置中开启辅助功能支持，然后点击「已授权，继续」；也可以暂时跳过，浏览器网址将不会被记录。",
    "profile": {
      "title": "告诉我们一些关于你的信息",
      "subtitle": "帮助我们为你提供更好的体验",
      "roleLabel": "你的角色",
      "countryLabel": "你所在的国家",
      "countryPlaceholder": "— 请选择 —",
      "purposeLabel": "使用目的",
      "roles": {
        "student": "学生",
        "developer": "开发者",
        "designer": "设计师",
        "manager": "产品经理",
        "freelancer": "自由职业者",
        "other": "其他"
      },
      "purposes": {
        "work": "工作提效",
        "study": "学习追踪",
        "personal": "个人习惯",
        "team": "团队管理"
      },
      "continueBtn": "继续"
    },
    "trackingTitle": "正在开始追踪",
    "trackingWaiting": "切换到任意应用，Dayweaver 会记录下来...",
    "trackingReady": "追踪已就绪！",
    "trackingTimeout": "暂未检测到活动，你可以稍后再查看",
    "enterApp": "进入应用"
  },
  "dailySummary": {
    "streak": "连续活跃第 {{days}} 天",
    "streak_one": "连续活跃第 {{days}} 天",
    "points": "今日 +{{points}} 积分",
    "levelProgress": "距 Lv.{{level}} 还差 {{points}} 分"
  },
  "tray": {
    "focusLabel": "专注",
    "focusRemaining": "专注剩余",
    "startFocus": "▶ 开始专注 ({{minutes}}分钟)",
    "notLoggedIn": "未登录",
    "showWindow": "显示窗口",
    "quit": "退出 Dayweaver"
  },
  "updater": {
    "banner": {
      "title": "有新版本可用",
      "newVersion": "{{version}} 已发布，建议立即更新",
      "updateNow": "立即更新",
      "later": "稍后",
      "dismiss": "关闭",
      "downloading": "下载中 {{percent}}%",
      "installing": "正在安装…",
      "willRelaunch": "安装完成后应用会自动重启",
      "error": "更新失败",
      "retry": "重试",
      "cannotInstall": "{{version}} 已发布，但此副本无法安装"
    },
    "errors": {
      "not_installed": "此副本从构建目录运行，不是安装的发布版本，无法安装更新。",
      "no_release_key": "此副本构建时没有发布密钥，无法校验或安装更新。",
      "network": "无法连接更新服务器，请稍后重试。",
      "manifest": "无法读取更新信息。",
      "no_package": "新版本没有适用于此电脑的安装包。",
      "signature": "更新包未通过校验：签名无效。未安装任何内容。",
      "platform": "更新包是为其他类型的电脑制作的。未安装任何内容。",
      "version": "更新包中的版本与提供的版本不符。未安装任何内容。",
      "broken": "更新包已损坏，或其中的程序无法在此电脑上运行。未安装任何内容。",
      "disk": "无法将更新写入此电脑的磁盘。",
      "busy": "已有更新正在下载或安装。",
      "not_offered": "此更新已不再提供，请重新检查更新。",
      "unknown": "更新未能完成。"
    }
  },
  // Accessible names of icon-only controls and of the heatmap's days.
  "a11y": {
    "previousDay": "前一天",
    "nextDay": "后一天",
    "previous": "上一个",
    "next": "下一个",
    "previousMonth": "上个月",
    "nextMonth": "下个月",
    "refresh": "刷新",
    "openNotificationSettings": "打开通知设置",
    "blacklisted": "已列入黑名单",
    "heatmapDay": "{{date}}，{{value}}"
  }
};

export default zhCN;
