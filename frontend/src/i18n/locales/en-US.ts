// Interface texts (en-US). Both tables hold the same keys in the same order.
const enUS = {
  "common": {
    "today": "Today",
    "focus": "Focus",
    "efficiency": "Efficiency",
    "total": "Total",
    "cancel": "Cancel",
    "confirm": "Confirm",
    "save": "Save",
    "delete": "Delete",
    "add": "Add",
    "edit": "Edit",
    "close": "Close",
    "loading": "Loading...",
    "noData": "No data",
    "success": "Success",
    "error": "Error",
    "warning": "Warning",
    "custom": "Custom",
    "preview": "Preview",
    "create": "Create",
    "move": "Move",
    "more": "More",
    "minutes": "min",
    "seconds": "sec",
    "apps": "apps",
    "apps_one": "app",
    "remaining": "remaining",
    "days": "days",
    "days_one": "day",
    "hours": "hours",
    "hours_one": "hour",
    "points": "points",
    "points_one": "point",
    "dateFormat": "MMM d, yyyy",
    "dateFormatWithWeekday": "EEEE, MMM d, yyyy",
    "dateFormatShort": "MMM d",
    "yearMonth": "{{month}}/{{year}}"
  },
  "loadError": {
    "title": "Could not load this data.",
    "retry": "Retry"
  },
  "nav": {
    "dashboard": "Dashboard",
    "timeline": "Timeline",
    "heatmap": "Heatmap",
    "apps": "Apps",
    "goals": "Goals",
    "achievements": "Achievements",
    "reports": "Reports",
    "profile": "Profile",
    "settings": "User",
    "expandSidebar": "Expand sidebar",
    "collapseSidebar": "Collapse sidebar",
    "switchToDark": "Switch to dark mode",
    "switchToLight": "Switch to light mode",
    "switchLanguage": "Switch language",
    "moreAbove": "More entries above",
    "moreBelow": "More entries below",
    "focus": "Focus"
  },
  "topbar": {
    "todayOverview": "Today's Overview",
    "totalDuration": "Total",
    "focus": "Focus",
    "today": "Today",
    "refreshData": "Refresh data"
  },
  "settings": {
    "pageTitle": "Settings",
    "menu": {
      "general": "General",
      "account": "Account",
      "permissions": "Permissions",
      "privacy": "Privacy",
      "tracking": "Tracking",
      "categories": "Categories",
      "rules": "Rules Engine",
      "focus": "Focus Mode",
      "data": "Data",
      "about": "About"
    },
    "general": {
      "title": "General Settings",
      "appearance": {
        "title": "Appearance",
        "description": "Switch between light and dark mode, all interfaces will adapt automatically",
        "light": "Light Mode",
        "lightDesc": "Clean, light background",
        "dark": "Dark Mode",
        "darkDesc": "Dark background, easy on eyes"
      },
      "themeColor": {
        "title": "Theme Color",
        "description": "Choose your favorite theme color, the entire app will change accordingly",
        "custom": "Custom",
        "customDesc": "Select a custom color"
      },
      "language": {
        "title": "Language",
        "description": "Choose the display language for the application"
      }
    },
    "account": {
      "title": "Account",
      "loggedInUser": "Logged in user",
      "credentialKeyring": "Your sign-in is kept in the desktop keyring.",
      "credentialFile": "No keyring answered: your sign-in is kept in {{path}}, readable only by you.",
      "credentialMemory": "No keyring answered: your sign-in is kept only until the app closes.",
      "logout": "Log out",
      "termsOfService": "Terms of Service",
      "privacyPolicy": "Privacy Policy",
      "login": "Sign In",
      "register": "Sign Up",
      "loginDescription": "Sign in to sync your data",
      "registerDescription": "Create an account to sync data across devices",
      "name": "Name",
      "namePlaceholder": "Enter your name",
      "email": "Email",
      "emailPlaceholder": "Enter your email",
      "password": "Password",
      "passwordPlaceholder": "Enter your password",
      "loginButton": "Sign In",
      "registerButton": "Sign Up",
      "noAccount": "Don't have an account?",
      "hasAccount": "Already have an account?",
      "authError": "Sign-in failed. Please check your email and password."
    },
    "permissions": {
      "title": "Permissions & Tracking",
      "systemPermissions": {
        "title": "System Permissions",
        "description": "Dayweaver needs the following permissions to work properly",
        "accessibility": "Accessibility Permission",
        "accessibilityDesc": "Used to get the current foreground app information",
        "notification": "Notification Permission",
        "notificationDesc": "Used to send achievement unlocks, goal completions, and other reminders",
        "authorized": "Authorized",
        "authorize": "Authorize",
        "permissionGranted": "Permission granted",
        "needPermission": "Accessibility permission is required to start tracking",
        "browserMode": "Running in a browser; system permissions cannot be checked",
        "checkFailed": "Failed to check permissions",
        "macosSteps": {
          "title": "How to grant the permission",
          "step1": "Open System Settings",
          "step2": "Go to Privacy & Security",
          "step3": "Select Accessibility",
          "step4": "Allow Dayweaver"
        },
        "addressReading": "Browser addresses",
        "addressReadingDesc": "Used to record the website shown in the browser in front. \"Authorize\" turns on the desktop's accessibility support so that Dayweaver can read browser addresses (your desktop keeps it on as its setting). Chromium-family browsers show it only when started with --force-renderer-accessibility",
        "authorizeFailed": "The desktop's accessibility support could not be turned on",
        "noSettingsProgram": "This desktop has no settings program to open",
        "unavailable": "Not available",
        "noNotificationServer": "No notification server answers on this desktop, so reminders cannot be shown",
        "reasons": {
          "ready": "The application in front and browser addresses can be read",
          "restart_browsers": "Accessibility was turned on for this session. Restart any browser that was already open, so that its addresses can be read",
          "accessibility_off": "Accessibility is turned off in this session, so browser addresses cannot be read",
          "no_accessibility_bus": "This session has no accessibility bus (AT-SPI, package at-spi2-core), so browser addresses cannot be read",
          "xwayland": "Wayland session: only windows of X11 (XWayland) programs can be seen; time in other programs is not recorded",
          "wayland_only": "Wayland session without X11 windows: the application in front cannot be seen and nothing is recorded. Sign in to an X11 session to use Dayweaver",
          "no_display": "No display server could be reached: the application in front cannot be seen"
        },
        "openSettings": "Open System Settings"
      },
      "trackingControl": {
        "title": "Tracking Control",
        "description": "Enable or pause app usage time tracking",
        "totalTime": "Total Time",
        "tracking": "Tracking",
        "paused": "Paused",
        "trackingDesc": "App usage time is being recorded",
        "pausedDesc": "Tracking is paused; app usage is not recorded",
        "startTracking": "Start Tracking",
        "pauseTracking": "Pause Tracking",
        "needPermissionFirst": "Please grant accessibility permission first"
      }
    },
    "privacy": {
      "title": "Privacy",
      "privacyAndRecording": {
        "title": "Privacy & Recording",
        "description": "Control what information is recorded to protect your privacy",
        "recordWindowTitle": "Record Window Title",
        "recordWindowTitleDesc": "Record application window titles (like file names, web page titles)",
        "recordUrl": "Record Website URL",
        "recordUrlDesc": "Record website domains visited in browsers"
      }
    },
    "tracking": {
      "title": "Tracking",
      "trackingSettings": {
        "title": "Tracking Settings",
        "description": "Configure tracking behavior and parameters",
        "idleThreshold": "Idle Detection Threshold",
        "idleThresholdDesc": "Consider as \"idle\" when no keyboard/mouse activity exceeds this time",
        "sampleInterval": "Sample Interval",
        "sampleIntervalDesc": "Time interval for detecting foreground app",
        "autoStart": "Launch at Startup",
        "autoStartDesc": "Automatically run Dayweaver when system starts",
        "showTrayIcon": "Show Tray Icon",
        "showTrayIconDesc": "Display Dayweaver icon in system tray"
      }
    },
    "categories": {
      "title": "Categories",
      "appCategories": {
        "title": "App Categories",
        "description": "Manage app categories and set productivity scores",
        "noApps": "No apps",
        "moreApps": "{{count}} more apps...",
        "moreApps_one": "{{count}} more app..."
      },
      "detectedApps": {
        "title": "All Detected Apps",
        "description": "Click category tag to change app's category",
        "suggested": "Suggested",
        "current": "Current",
        "saving": "Saving..."
      },
      "addCategory": {
        "title": "Add Category",
        "description": "Create a new app category",
        "nameLabel": "Category Name",
        "namePlaceholder": "e.g., Reading",
        "descLabel": "Description (optional)",
        "descPlaceholder": "Brief description of this category",
        "iconLabel": "Select Icon",
        "scoreLabel": "Productivity Score",
        "distracted": "Distracted",
        "neutral": "Neutral",
        "productive": "Productive",
        "categoryExists": "This category name already exists"
      },
      "scores": {
        "productive": "Productive",
        "neutral": "Neutral",
        "normal": "Normal",
        "distracted": "Distracted"
      }
    },
    "focus": {
      "title": "Focus Mode",
      "description": "Configure focus durations, interception and rules",
      "presets": {
        "title": "Preset Durations",
        "description": "Quickly selectable durations on the focus page (minutes)",
        "add": "Add",
        "placeholder": "e.g. 45",
        "empty": "No presets yet"
      },
      "strictness": {
        "title": "Strictness",
        "description": "How Dayweaver reacts when you switch to a blocked app during focus",
        "notify": {
          "title": "Notify only",
          "description": "Record the interruption and send a system notification. Your windows are left alone."
        },
        "steal_focus": {
          "title": "Steal focus back",
          "description": "Also restore and surface the Dayweaver window so the reminder is unmissable."
        },
        "overlay": {
          "title": "Intercept overlay (recommended)",
          "description": "Surface Dayweaver with a full-screen prompt. You must choose \"keep focusing\" or explicitly claim a 5-minute break — nothing gets closed, but every distraction becomes a conscious choice."
        },
        "minimize_other": {
          "title": "Minimize (strict)",
          "description": "Minimize the offending window first, then surface Dayweaver. Apps are not closed — your data stays intact."
        }
      },
      "rules": {
        "title": "Block & Allow Lists",
        "description": "Switching to a blocked app during focus triggers an interruption; allowed apps never interrupt",
        "block": "Block",
        "allow": "Allow",
        "addBlock": "Add block",
        "addAllow": "Add allow",
        "pattern": "Pattern",
        "matchType": "Match Type",
        "typeProcess": "App",
        "typeDomain": "Domain",
        "patternPlaceholderProcess": "e.g. chrome, slack",
        "patternPlaceholderDomain": "e.g. example.com",
        "emptyBlock": "No block rules yet",
        "emptyAllow": "No allow rules yet",
        "picker": {
          "description": "Pick from recent tracked activity, or enter one manually",
          "tabRecent": "Recent activity",
          "tabManual": "Manual entry",
          "searchPlaceholder": "Search apps or sites…",
          "rangeHint": "Based on local tracking from the last {{days}} days",
          "empty": "Nothing available to add",
          "hintProcess": "Process or app name — .exe / .app suffix is stripped automatically",
          "hintDomain": "Just the domain — https:// and www. are stripped automatically",
          "addN": "Add {{count}}",
          "addOne": "Add"
        }
      }
    },
    "rules": {
      "title": "Rules Engine",
      "description": "Set app matching rules to auto-categorize and score apps",
      "matchType": "Match Type",
      "typeProcess": "Process Name",
      "typeDomain": "Domain",
      "typeTitle": "Window Title",
      "pattern": "Pattern",
      "patternPlaceholder": "e.g. chrome, example.com",
      "category": "Category",
      "noneCategory": "None",
      "score": "Efficiency Score",
      "empty": "No rules yet. Click Add to create the first rule.",
      "saveFailed": "Could not save the rule. Please try again.",
      "categoryMissing": "Could not save the rule: its category no longer exists. Choose another category.",
      "deleteFailed": "Could not delete the rule. Please try again."
    },
    "notifications": {
      "dailyReport": "Daily Report",
      "dailyReportDesc": "Send a usage summary every day",
      "loginRequired": "Available after signing in"
    },
    "data": {
      "title": "Data",
      "dataManagement": {
        "title": "Data Management",
        "description": "Export, backup and clear data",
        "databaseSize": "Database Size",
        "databaseSizeDesc": "Locally stored activity data",
        "eventCount": "{{count}} events",
        "eventCount_one": "{{count}} event",
        "trackedDays": "{{count}} days tracked",
        "trackedDays_one": "{{count}} day tracked",
        "appCount": "{{count}} apps",
        "appCount_one": "{{count}} app",
        "exportCsv": "Export CSV",
        "exportJson": "Export JSON",
        "backupDatabase": "Backup Database",
        "backupSuccess": "Database backup successful",
        "backupFailed": "Database backup failed",
        "backupOverLiveDatabase": "The backup cannot be written over the database in use. Please choose another file.",
        "backupDialogTitle": "Save Database Backup",
        "exportRange": "Export Range",
        "exportRangeDesc": "Select the time range for export",
        "range7d": "Last 7 days",
        "range30d": "Last 30 days",
        "range90d": "Last 90 days",
        "range365d": "Last 365 days",
        "rangeAll": "All data",
        "rangeCustom": "Custom range",
        "rangeTooLong": "Choose a range of at most 20 years",
        "startDate": "Start date",
        "endDate": "End date",
        "clearData": "Clear Data",
        "clearDataDesc": "Choose the data scope to clear",
        "clear": "Clear",
        "clearActivity": "Clear Tracking Data",
        "clearActivityDesc": "Delete all activity records, daily summaries and heatmap data",
        "clearGamification": "Clear Growth Data",
        "clearGamificationDesc": "Delete achievement progress, check-in records, points and level data",
        "clearAll": "Clear All Data",
        "clearAllDesc": "Full reset, delete all data (table structure preserved)",
        "clearConfirmTitle": "Confirm Clear",
        "clearConfirmDesc": "This action cannot be undone. Are you sure you want to {{scope}}?",
        "clearConfirmBtn": "Confirm Clear",
        "clearSuccess": "Data cleared successfully",
        "exportSuccess": "Export succeeded",
        "exportFailed": "Export failed",
        "exportOnlyDesktop": "Export is only available in the desktop app",
        "exportDialogTitle": "Export Data"
      }
    },
    "about": {
      "title": "About",
      "version": "Version",
      "checkUpdates": "Check Updates",
      "userManual": "User Manual",
      "feedback": "Feedback",
      "checking": "Checking for updates...",
      "upToDate": "You're up to date",
      "upToDateDesc": "Version {{version}} is the latest",
      "updateAvailable": "Update Available",
      "newVersion": "{{current}} → {{latest}}",
      "releaseNotes": "Release Notes",
      "downloadUpdate": "Download Now",
      "laterUpdate": "Later",
      "checkFailed": "Failed to check for updates. Please try again later.",
      "linkFailed": "No browser opened: no default web browser took the link. The address: {{url}}",
      "packageFailed": "The update package failed its check and was not installed."
    }
  },
  "themeColors": {
    "ocean": "Ocean Blue",
    "emerald": "Emerald Green",
    "violet": "Dreamy Violet",
    "rose": "Rose Pink",
    "amber": "Amber Orange",
    "slate": "Slate Gray",
    "cyan": "Cyan",
    "indigo": "Indigo Blue"
  },
  "iconGroups": {
    "常用": "Common",
    "工作": "Work",
    "开发": "Development",
    "设计": "Design",
    "媒体": "Media",
    "效率": "Productivity",
    "学习": "Learning",
    "生活": "Life"
  },
  "categoryNames": {
    "work": "Work",
    "development": "Development",
    "cat_dev": "Development",
    "design": "Design",
    "cat_design": "Design",
    "communication": "Communication",
    "cat_comm": "Communication",
    "productivity": "Productivity",
    "cat_productivity": "Productivity",
    "learning": "Learning",
    "cat_learning": "Learning",
    "entertainment": "Entertainment",
    "cat_entertain": "Entertainment",
    "cat_media": "Entertainment",
    "social": "Social",
    "cat_social": "Social",
    "media": "Media",
    "utilities": "Utilities",
    "cat_utilities": "Utilities",
    "finance": "Finance",
    "cat_finance": "Finance",
    "browsing": "Browsing",
    "cat_browse": "Browsing",
    "documents": "Documents",
    "cat_docs": "Documents",
    "system": "System",
    "other": "Other",
    "cat_other": "Other",
    "cat_work": "Work"
  },
  "categoryDescriptions": {
    "other": "Uncategorized apps",
    "cat_other": "Uncategorized apps",
    "entertainment": "Games and entertainment apps",
    "cat_entertain": "Games and entertainment apps",
    "cat_media": "Games and entertainment apps",
    "development": "Programming and development tools",
    "cat_dev": "Programming and development tools",
    "documents": "Document editing and office apps",
    "cat_docs": "Document editing and office apps",
    "communication": "Messaging and collaboration tools",
    "cat_comm": "Messaging and collaboration tools",
    "browsing": "Web browsers",
    "cat_browse": "Web browsers",
    "design": "Design and creative tools",
    "cat_design": "Design and creative tools",
    "work": "Work-related apps and tools",
    "cat_work": "Work-related apps and tools",
    "productivity": "Productivity and efficiency tools",
    "cat_productivity": "Productivity and efficiency tools",
    "learning": "Learning and educational resources",
    "cat_learning": "Learning and educational resources",
    "social": "Social media and networking",
    "cat_social": "Social media and networking",
    "media": "Audio and video players",
    "utilities": "System tools and utilities",
    "cat_utilities": "System tools and utilities",
    "finance": "Finance and money management tools",
    "cat_finance": "Finance and money management tools",
    "system": "System processes and services"
  },
  "dashboard": {
    "title": "Dashboard",
    "todayOverview": "Today's Overview",
    "totalTime": "Total Time",
    "focusTime": "Focus Time",
    "efficiency": "Efficiency",
    "topApps": "Top Apps",
    "categories": "Categories",
    "recentActivity": "Recent Activity",
    "needPermission": "Permission Required",
    "permissionDesc": "Dayweaver needs Accessibility permission to track your app usage.",
    "permissionStepsTitle": "Please follow these steps:",
    "permissionStep1": "Open System Settings > Privacy & Security > Accessibility",
    "permissionStep2": "Find \"Dayweaver\" or \"dayweaver\" in the list",
    "permissionStep3": "Check to grant permission",
    "permissionStep4": "Return to this app and click refresh below",
    "openSettings": "Open Settings",
    "refreshPermission": "Refresh Permission Status",
    "todayLabel": "Today",
    "activeTime": "Active Time",
    "depth": "Depth",
    "focusTimeLabel": "Focus Time",
    "interval": "Break",
    "idleTime": "Idle Time",
    "efficiencyIndex": "Efficiency",
    "realTimeRhythm": "Live Rhythm",
    "todayActivity": "Today's Activity",
    "dateActivity": "Activity on {{date}}",
    "workTime": "Work Time",
    "restTime": "Rest Time",
    "categoryBreakdown": "Category Breakdown",
    "noCategoryData": "No category data",
    "unclassifiedHint": "Most of this day's activity matches no category, so it counts as neither focus nor distraction. Assign your applications to categories to see your focus time.",
    "unclassifiedAction": "Assign categories",
    "appRanking": "App Ranking",
    "topN": "Top {{count}}",
    "noAppData": "No app usage data",
    "noAppDataHint": "Data will appear here once you start using apps",
    "topWebsites": "Top Websites",
    "topPages": "Top Pages",
    "noWebsiteData": "No website data",
    "noWebsiteDataHint": "Browse the web and your domain time will appear here",
    "noPageData": "No page data",
    "noPageDataHint": "Page-level browser activity will appear here once website tracking is available",
    "urlTrackingDisabled": "Browser URL tracking is disabled",
    "urlTrackingDisabledHint": "Enable \"Record website domains\" in Settings to track website time",
    "visits": "{{count}} visits",
    "visits_one": "{{count}} visit",
    "tooltipActiveTime": "Active: {{value}} min",
    "tooltipIdleTime": "Idle: {{value}} min",
    "chartActiveTime": "Active Time",
    "chartIdleTime": "Idle Time",
    "efficiencyTooltip": "Calculated by weighting each app's category efficiency score (-1 to +1) by usage duration. Adjust in Categories settings.",
    "activeStreak": "Active Streak",
    "streakDays": "{{days}} days",
    "todayPoints": "Today's Points",
    "nextLevel": "Next Level",
    "nearUnlock": "Almost Unlocked",
    "viewAll": "View All",
    "almostThere": "Almost there",
    "noNearAchievements": "No achievements close to unlocking"
  },
  "timeline": {
    "title": "Timeline",
    "noActivity": "No activity",
    "granularity5min": "5 min",
    "granularity15min": "15 min",
    "granularity30min": "30 min",
    "granularity60min": "1 hour",
    "fullscreen": "Fullscreen",
    "visualTimeline": "Visual Timeline",
    "activityDetails": "Activity Details",
    "detailSegments": "Details",
    "detailHourlyApp": "Hourly App Duration",
    "noActivityRecord": "No activity records",
    "noActivityHint": "Your activity will appear here once tracking starts",
    "noTimelineData": "No timeline data",
    "idle": "Idle",
    "moreApps": "+{{count}} apps",
    "moreApps_one": "+{{count}} app",
    "noActivity2": "No activity",
    "secondsUnit": "s",
    "efficiencyLabel": "Efficiency {{value}}%",
    "editCategory": "Edit Category",
    "markPrivate": "Mark as Private",
    "mergePrevious": "Merge with Previous",
    "totalMinutes": "Total {{value}}m",
    "segmentsRegion": "Activity segments, latest first",
    "hourlyRegion": "App time per hour",
    "fullscreenRegion": "Timeline and legend of the day",
    "visualTimelineDate": "Visual Timeline - {{date}}"
  },
  "heatmap": {
    "title": "Heatmap",
    "weekdays": {
      "sun": "Sunday",
      "mon": "Monday",
      "tue": "Tuesday",
      "wed": "Wednesday",
      "thu": "Thursday",
      "fri": "Friday",
      "sat": "Saturday"
    },
    "weekdaysShort": {
      "sun": "S",
      "mon": "M",
      "tue": "T",
      "wed": "W",
      "thu": "T",
      "fri": "F",
      "sat": "S"
    },
    "timeRange": "Time range",
    "timeRange7d": "7 days",
    "timeRange30d": "30 days",
    "timeRange90d": "90 days",
    "timeRange365d": "365 days",
    "metricActive": "Active Time",
    "metricProductivity": "Productivity",
    "metricFocus": "Focus",
    "calendarView": "Calendar",
    "hourlyView": "Hourly",
    "weekComparison": "Week Comparison",
    "currentStreak": "Current Streak",
    "longestStreak": "Longest Streak",
    "totalActiveTime": "Total Active",
    "avgEfficiency": "Avg Efficiency",
    "activeDays": "Active Days",
    "weekOverWeek": "Week over Week",
    "activityCalendar": "Activity Calendar",
    "hourlyDistribution": "Last 7 Days Hourly",
    "thisWeekVsLastWeek": "This week vs last week",
    "bestRecord": "Best Record",
    "noHeatmapData": "No heatmap data",
    "noHeatmapDataHint": "Your activity heatmap will appear here once tracking starts",
    "thisWeek": "This week",
    "lastWeek": "Last week",
    "tooltipActive": "Active: {{value}} min",
    "tooltipEfficiency": "Efficiency: {{value}}%",
    "tooltipFocus": "Focus",
    "legendLessActive": "Less",
    "legendMoreActive": "More",
    "legendLowEfficiency": "Low",
    "legendHighEfficiency": "High",
    "noData": "No data",
    "detailActive": "Active",
    "detailFocus": "Focus",
    "detailEfficiency": "Efficiency"
  },
  "apps": {
    "title": "Apps",
    "totalApps": "Total Apps",
    "usageTime": "Usage Time",
    "today": "Today",
    "thisWeek": "This Week",
    "thisMonth": "This Month",
    "totalDuration": "Total",
    "appUsageStats": "App Usage Statistics",
    "noAppData": "No app usage data",
    "noAppDataHint": "Your app usage statistics will appear here once tracking starts",
    "categoryBreakdown": "Category Breakdown",
    "noCategoryData": "No category data",
    "weekTrend": "Weekly Trend",
    "trendDeveloping": "Trend data is building up",
    "selectAppForTrend": "Click an app to view its weekly trend",
    "weekTrendFor": "{{name}} Weekly Trend"
  },
  "goals": {
    "title": "Goals",
    "noGoals": "No goals",
    "addGoal": "Add Goal",
    "goalSetting": "Goal Setting",
    "goalSettingDesc": "Set daily goals and track your progress",
    "newGoal": "New Goal",
    "createNewGoal": "Create New Goal",
    "goalType": "Goal Type",
    "goalCategory": "Category",
    "chooseCategory": "Choose a category",
    "categoryRequired": "Please choose a category for this goal",
    "targetRangeHours": "Enter a target from 0 to 24 hours",
    "targetRangePercent": "Enter a target from 0 to 100 percent",
    "goalName": "Goal Name",
    "goalNamePlaceholder": "e.g., Daily Deep Work",
    "goalValue": "Target Value ({{unit}})",
    "goalValuePlaceholder": "e.g., {{example}}",
    "createGoal": "Create Goal",
    "noGoalMessage": "No goals set yet\nClick \"New Goal\" to get started",
    "noGoalDesc": "Set a goal and give your daily effort direction.",
    "progress": "Progress",
    "completed": "Completed",
    "goalTrackingTip": "Goal Tracking Tip",
    "goalTrackingTipDesc": "Goal progress updates automatically based on your actual usage data. Completing daily goals earns bonus points!",
    "dailyFocus": "Daily Focus Time",
    "dailyActive": "Daily Active Time",
    "categoryLimit": "Category Time Limit",
    "categoryTarget": "Category Time Target",
    "efficiencyGoal": "Efficiency Goal",
    "unitHour": "hours",
    "unitPercent": "%",
    "formatHour": "{{hours}}h",
    "formatHourMinute": "{{hours}}h {{minutes}}m",
    "formatMinute": "{{minutes}}m"
  },
  "achievements": {
    "title": "Achievements",
    "locked": "Locked",
    "unlocked": "Unlocked",
    "achievementCenter": "Achievement Center",
    "achievementCenterDesc": "Track every milestone",
    "unlockedCount": "Unlocked",
    "totalPoints": "Total Points",
    "completionRate": "Completion",
    "all": "All",
    "beginner": "Beginner",
    "intermediate": "Intermediate",
    "expert": "Expert",
    "hidden": "Hidden",
    "categoryBeginner": "Beginner Achievements",
    "categoryBeginnerDesc": "Start your time management journey",
    "categoryIntermediate": "Intermediate Achievements",
    "categoryIntermediateDesc": "Persistence leads to change",
    "categoryExpert": "Expert Achievements",
    "categoryExpertDesc": "You are a time management master",
    "categoryHidden": "Hidden Achievements",
    "categoryHiddenDesc": "Discover hidden surprises",
    "rarityCommon": "Common",
    "rarityRare": "Rare",
    "rarityEpic": "Epic",
    "rarityLegendary": "Legendary",
    "pointsUnit": "pts",
    "unlockedDate": "Unlocked",
    "unlockToast": "Achievement Unlocked!",
    "celebrationTitle": "Achievement Earned!",
    "celebrationPoints": "+{{points}} pts",
    "celebrationClose": "Awesome",
    "newBadge": "NEW",
    "seasonal": {
      "label": "Limited",
      "remaining": "{{days}}d left",
      "expired": "Expired",
      "collected": "Collected"
    },
    "items": {
      "ach_first_day": {
        "name": "First Steps",
        "description": "Complete your first day of time tracking"
      },
      "ach_focus_1h": {
        "name": "Focus Starter",
        "description": "Accumulate 1 hour of focus time"
      },
      "ach_category_3": {
        "name": "Category Pro",
        "description": "Customize 3 app categories"
      },
      "ach_first_goal": {
        "name": "Goal Setter",
        "description": "Create your first daily goal"
      },
      "ach_active_3h": {
        "name": "Rising Star",
        "description": "Stay active for over 3 hours in a single day"
      },
      "ach_focus_2h": {
        "name": "Focus Master",
        "description": "Focus for over 2 hours in a single session"
      },
      "ach_efficiency_80": {
        "name": "Efficiency Expert",
        "description": "Achieve over 80% efficiency in a single day"
      },
      "ach_streak_7": {
        "name": "Unstoppable",
        "description": "Complete daily goals for 7 consecutive days"
      },
      "ach_early_bird": {
        "name": "Early Bird",
        "description": "Start work before 8:00 AM for 5 consecutive days"
      },
      "ach_focus_10h": {
        "name": "Focus Upgrade",
        "description": "Accumulate 10 hours of focus time"
      },
      "ach_100_days": {
        "name": "Century Journey",
        "description": "Use Dayweaver for 100 days"
      },
      "ach_1000h": {
        "name": "1000 Hours Club",
        "description": "Accumulate 1000 hours of focus time"
      },
      "ach_perfect_week": {
        "name": "Perfect Week",
        "description": "Complete daily goals all 7 days of the week"
      },
      "ach_master": {
        "name": "Discipline Master",
        "description": "Maintain over 70% daily efficiency for 30 consecutive days"
      },
      "ach_focus_100h": {
        "name": "Focus Expert",
        "description": "Accumulate 100 hours of focus time"
      },
      "ach_code_maniac": {
        "name": "Code Maniac",
        "description": "Use VS Code for over 8 hours in a single day"
      },
      "ach_designer": {
        "name": "Designer's Eye",
        "description": "Use design apps for over 6 hours in a single day"
      },
      "ach_weekend": {
        "name": "Weekend Warrior",
        "description": "Focus for over 6 hours on a weekend"
      },
      "ach_night_owl": {
        "name": "Night Owl",
        "description": "Accumulate 10 hours of focus time after 22:00"
      },
      "ach_checkin_7": {
        "name": "Check-in Rookie",
        "description": "Use Dayweaver for 7 days"
      },
      "ach_active_5h": {
        "name": "Full Throttle",
        "description": "Stay active for over 5 hours in a single day"
      },
      "ach_streak_30": {
        "name": "Iron Will",
        "description": "Complete daily goals for 30 consecutive days"
      },
      "ach_marathon": {
        "name": "Focus Marathon",
        "description": "Focus for over 4 hours in a single session"
      },
      "ach_focus_500h": {
        "name": "Focus Legend",
        "description": "Accumulate 500 hours of focus time"
      },
      "ach_focus_day_1h": {
        "name": "Daily Focus",
        "description": "Focus for 1 hour in a single day"
      },
      "ach_focus_50h": {
        "name": "Focus Fifty",
        "description": "Accumulate 50 hours of focus time"
      },
      "ach_usage_30": {
        "name": "Monthly Regular",
        "description": "Use Dayweaver for 30 days"
      },
      "ach_streak_14": {
        "name": "Two-Week Streak",
        "description": "Complete daily goals for 14 consecutive days"
      },
      "ach_eff_streak_7": {
        "name": "Efficiency Week",
        "description": "Maintain over 70% efficiency for 7 consecutive days"
      },
      "ach_focus_250h": {
        "name": "Focus Elite",
        "description": "Accumulate 250 hours of focus time"
      },
      "ach_usage_365": {
        "name": "Year-Round User",
        "description": "Use Dayweaver for 365 days"
      },
      "ach_early_10": {
        "name": "Morning Person",
        "description": "Start work before 8:00 AM for 10 consecutive days"
      },
      "ach_efficiency_90": {
        "name": "Peak Efficiency",
        "description": "Achieve over 90% efficiency in a single day"
      },
      "ach_total_active_100h": {
        "name": "Active Century",
        "description": "Accumulate 100 hours of total active time"
      },
      "ach_night_50h": {
        "name": "Night Legend",
        "description": "Accumulate 50 hours of focus time after 22:00"
      },
      "ach_weekend_8h": {
        "name": "Weekend Iron",
        "description": "Focus for over 8 hours on a weekend"
      },
      "ach_active_8h": {
        "name": "Super Active",
        "description": "Stay active for over 8 hours in a single day"
      },
      "ach_category_6": {
        "name": "Category Expert",
        "description": "Customize 6 app categories"
      },
      "ach_dev_6h": {
        "name": "Dev Master",
        "description": "Use dev apps for over 6 hours in a single day"
      },
      "ach_app_variety": {
        "name": "App Explorer",
        "description": "Use 10 different apps in a single day"
      },
      "ach_multi_cat_3": {
        "name": "Multi-Tasker",
        "description": "Use apps from 3 different categories in a single day"
      },
      "ach_multi_cat_5": {
        "name": "Full-Stack",
        "description": "Use apps from 5 different categories in a single day"
      },
      "ach_new_year": {
        "name": "New Year Start",
        "description": "Use Dayweaver on New Year's Day"
      },
      "ach_active_streak_30": {
        "name": "Perfect Month",
        "description": "Stay active every day for 30 consecutive days"
      },
      "ach_comm_3h": {
        "name": "Comm Master",
        "description": "Use communication apps for over 3 hours in a single day"
      },
      "ach_browse_4h": {
        "name": "Web Surfer",
        "description": "Use browsing apps for over 4 hours in a single day"
      },
      "ach_streak_active_3": {
        "name": "First Steps",
        "description": "Stay active for 3 consecutive days"
      },
      "ach_streak_active_5": {
        "name": "Five-Day Pact",
        "description": "Stay active for 5 consecutive days"
      },
      "ach_streak_active_7": {
        "name": "Week Warrior",
        "description": "Stay active for 7 consecutive days"
      },
      "ach_streak_active_10": {
        "name": "Ten-Day March",
        "description": "Stay active for 10 consecutive days"
      },
      "ach_streak_active_14": {
        "name": "Fortnight",
        "description": "Stay active for 14 consecutive days"
      },
      "ach_streak_active_21": {
        "name": "Habit Formed",
        "description": "Stay active for 21 consecutive days"
      },
      "ach_streak_active_45": {
        "name": "Rock Solid",
        "description": "Stay active for 45 consecutive days"
      },
      "ach_streak_active_60": {
        "name": "Two Months Strong",
        "description": "Stay active for 60 consecutive days"
      },
      "ach_streak_active_90": {
        "name": "Quarter Legend",
        "description": "Stay active for 90 consecutive days"
      },
      "ach_streak_active_180": {
        "name": "Half-Year Hero",
        "description": "Stay active for 180 consecutive days"
      },
      "ach_streak_active_365": {
        "name": "Year-Round",
        "description": "Stay active for 365 consecutive days"
      },
      "ach_hunter_10": {
        "name": "Trophy Hunter",
        "description": "Unlock 10 achievements in total"
      },
      "ach_hunter_20": {
        "name": "Collector",
        "description": "Unlock 20 achievements in total"
      },
      "ach_hunter_30": {
        "name": "Curator",
        "description": "Unlock 30 achievements in total"
      },
      "ach_comeback": {
        "name": "Phoenix Rising",
        "description": "Return after 3+ days of inactivity"
      },
      "ach_daily_10min": {
        "name": "Check-In",
        "description": "Be active for at least 10 minutes in a single day"
      },
      "ach_spring_focus": {
        "name": "Spring Focus",
        "description": "Limited: Focus 3+ hours in a single day during spring"
      },
      "ach_halloween": {
        "name": "Halloween Sprint",
        "description": "Limited: Be active 4+ hours in a single day during Halloween"
      },
      "ach_year_end": {
        "name": "Year-End Sprint",
        "description": "Limited: Achieve 85%+ efficiency in a single day in December"
      },
      "ach_deep_work": {
        "name": "Deep Work",
        "description": "Longest single focus session ≥ 2 hours in a day"
      },
      "ach_app_sampler_5": {
        "name": "App Sampler",
        "description": "Use 5+ different apps in a single day"
      },
      "ach_cat_explorer_4": {
        "name": "Domain Explorer",
        "description": "Cover 4+ app categories in a single day"
      },
      "ach_early_30": {
        "name": "30 Morning Days",
        "description": "Start work before 9am for 30 consecutive days"
      },
      "ach_eff_streak_14": {
        "name": "Productive Fortnight",
        "description": "14 consecutive days with efficiency ≥ 80%"
      },
      "ach_usage_180": {
        "name": "Half-Year Companion",
        "description": "180 days of total Dayweaver usage"
      },
      "ach_focus_2000h": {
        "name": "2000-Hour Master",
        "description": "Accumulate 2000 hours of focus time"
      },
      "ach_active_streak_100": {
        "name": "Century Streak",
        "description": "100 consecutive days with activity records"
      },
      "ach_hunter_50": {
        "name": "Achievement Hunter V",
        "description": "Unlock 50 achievements"
      },
      "ach_focus_session_4h": {
        "name": "Deep Flow",
        "description": "Longest single focus session ≥ 4 hours in a day"
      },
      "ach_focus_5h": {
        "name": "5-Hour Club",
        "description": "Accumulate 5 hours of focus"
      },
      "ach_focus_25h": {
        "name": "Quarter Century",
        "description": "Accumulate 25 hours of focus"
      },
      "ach_focus_75h": {
        "name": "75-Hour Ascent",
        "description": "Accumulate 75 hours of focus"
      },
      "ach_focus_750h": {
        "name": "750-Hour Summit",
        "description": "Accumulate 750 hours of focus"
      },
      "ach_focus_1500h": {
        "name": "1500-Hour Legend",
        "description": "Accumulate 1500 hours of focus"
      },
      "ach_focus_day_30m": {
        "name": "Warming Up",
        "description": "Focus 30 minutes in a single day"
      },
      "ach_focus_day_3h": {
        "name": "3-Hour Deep Dive",
        "description": "Focus 3 hours in a single day"
      },
      "ach_focus_day_6h": {
        "name": "Fully Absorbed",
        "description": "Focus 6 hours in a single day"
      },
      "ach_focus_day_8h": {
        "name": "Marathon Mind",
        "description": "Focus 8 hours in a single day"
      },
      "ach_focus_session_30m": {
        "name": "Half-Hour Flow",
        "description": "Single focus session of 30 minutes"
      },
      "ach_focus_session_60m": {
        "name": "Hour of Flow",
        "description": "Single focus session of 60 minutes"
      },
      "ach_focus_session_3h": {
        "name": "3-Hour Flow",
        "description": "Single focus session of 3 hours"
      },
      "ach_active_2h": {
        "name": "First Two Hours",
        "description": "Be active 2 hours in a single day"
      },
      "ach_active_10h": {
        "name": "10-Hour Hero",
        "description": "Be active 10 hours in a single day"
      },
      "ach_active_12h": {
        "name": "12-Hour Warrior",
        "description": "Be active 12 hours in a single day"
      },
      "ach_usage_60": {
        "name": "Two Months Together",
        "description": "60 days of total usage"
      },
      "ach_usage_500": {
        "name": "500-Day Friend",
        "description": "500 days of total usage"
      },
      "ach_goal_streak_3": {
        "name": "Goal Triplet",
        "description": "Complete goals 3 days in a row"
      },
      "ach_early_start_5": {
        "name": "5 Morning Days",
        "description": "Start before 9am for 5 consecutive days"
      },
      "ach_early_start_14": {
        "name": "Two Morning Weeks",
        "description": "Start before 9am for 14 consecutive days"
      },
      "ach_eff_streak_30": {
        "name": "Productive Month",
        "description": "30 consecutive days with efficiency ≥ 80%"
      },
      "ach_efficiency_95": {
        "name": "Near Perfect",
        "description": "Reach 95% efficiency in a single day"
      },
      "ach_efficiency_100": {
        "name": "Perfect Day",
        "description": "Reach 100% efficiency in a single day"
      },
      "ach_hunter_40": {
        "name": "Achievement Hunter IV",
        "description": "Unlock 40 achievements"
      }
    }
  },
  "reports": {
    "title": "Reports",
    "generateReport": "Generate Report",
    "weeklyReport": "Weekly Report",
    "monthlyReport": "Monthly Report",
    "reportsTitle": "Reports",
    "reportsDesc": "View weekly and monthly reports to understand your time usage trends",
    "weeklyTab": "Weekly Report",
    "monthlyTab": "Monthly Report",
    "customTab": "Custom",
    "websitesTab": "Websites",
    "topWebsitesWeekly": "Top Websites This Week",
    "topWebsitesMonthly": "Top Websites This Month",
    "topPages": "Top Pages",
    "topPagesWeekly": "Top Pages This Week",
    "topPagesMonthly": "Top Pages This Month",
    "domain": "Domain",
    "visitCount": "{{count}} visits",
    "noPageData": "No page-level data",
    "noPageDataDesc": "Once page titles are captured successfully, detailed page usage will appear here",
    "analysisTitle": "Website Analysis",
    "analysisEmpty": "Not enough website data yet",
    "analysisEmptyDesc": "Keep browsing and Dayweaver will summarize your website habits here",
    "analysisTotalWebTime": "Total Website Time",
    "analysisDomainCount": "Tracked Domains",
    "analysisPageCount": "Tracked Pages",
    "analysisVisitCount": "Website Visits",
    "analysisTopDomain": "{{domain}} led your browsing with {{duration}} ({{share}}% of website time).",
    "analysisTopPage": "\"{{page}}\" on {{domain}} was your longest page session at {{duration}}.",
    "analysisVisitDepth": "{{visits}} visits were recorded, averaging {{avg}} per visit.",
    "analysisFocusMix": "Known focus-oriented sites accounted for {{focus}}%, distraction-prone sites for {{distract}}% of website time.",
    "customStart": "Start Date",
    "customEnd": "End Date",
    "customQuery": "Query",
    "customDateError": "End date cannot be before start date",
    "customDateRangeMax": "Maximum range is 90 days",
    "customDateInvalid": "Choose a valid start and end date",
    "customNoData": "No data",
    "customNoDataDesc": "Select a date range and click Query",
    "totalActive": "Total Active",
    "totalFocus": "Total Focus",
    "totalActiveTime": "Total Active Time",
    "focusTime": "Focus Time",
    "goalsCompleted": "Goals Completed",
    "achievementsUnlocked": "Achievements Unlocked",
    "efficiencyScore": "Efficiency Score",
    "dailyStats": "Daily Statistics",
    "appRanking": "App Ranking",
    "noWeeklyData": "No data this week",
    "noWeeklyDataDesc": "At least 3 days of tracking data are needed to generate a weekly report. Keep using Dayweaver and your data will build up over time.",
    "noMonthlyData": "No data this month",
    "noMonthlyDataDesc": "There is not enough data for this month yet. Track for 7 days and this section will become available.",
    "dailyAvgActive": "Daily avg active {{value}}",
    "dailyAvgFocus": "Daily avg focus {{value}}",
    "dailyAvgActiveLabel": "Daily Avg Active",
    "dailyAvgFocusLabel": "Daily Avg Focus",
    "checkInDays": "Check-in Days",
    "longestStreak": "Longest Streak",
    "longestStreakDays": "{{count}} days",
    "longestStreakDays_one": "{{count}} day",
    "monthlyEfficiency": "Monthly Efficiency",
    "weekdayMon": "Mon",
    "weekdayTue": "Tue",
    "weekdayWed": "Wed",
    "weekdayThu": "Thu",
    "weekdayFri": "Fri",
    "weekdaySat": "Sat",
    "weekdaySun": "Sun",
    "weekdayPrefix": "",
    "months": {
      "jan": "January",
      "feb": "February",
      "mar": "March",
      "apr": "April",
      "may": "May",
      "jun": "June",
      "jul": "July",
      "aug": "August",
      "sep": "September",
      "oct": "October",
      "nov": "November",
      "dec": "December"
    }
  },
  "profile": {
    "title": "Profile",
    "personalCenter": "Profile",
    "personalCenterDesc": "View your level, points and growth records",
    "level": "Level {{level}}",
    "nextLevel": "Next Level",
    "unlockedPrivileges": "Unlocked: {{privileges}}",
    "consecutiveCheckIn": "Check-in Streak",
    "longestConsecutive": "Longest Streak",
    "totalFocus": "Total Focus",
    "usageDays": "Usage Days",
    "protectionCard": "Shield Cards",
    "milestoneHint": "{{days}}-day milestone in",
    "milestoneRemaining": "{{remaining}} days",
    "milestoneRemaining_one": "{{remaining}} day",
    "milestoneReward": "Earn +{{reward}} points upon completion",
    "checkInCalendar": "Check-in Calendar",
    "totalCheckInDays": "Total Check-in Days",
    "pointsLog": "Points Log",
    "noPointsLog": "No points records",
    "levelDescription": "Level Guide",
    "featuredBadges": "Featured",
    "selectBadge": "Select Badge",
    "selectBadgeDesc": "Choose a badge from your unlocked achievements",
    "noUnlockedBadges": "No unlocked achievement badges yet",
    "unlockedAchievements": "Achievements",
    "rarestAchievement": "Rarest Achievement",
    "privileges": {
      "customAvatar": "Custom avatar",
      "basicThemes": "Basic themes",
      "statsBadgeShowcase": "Stats badge showcase",
      "advancedThemes": "Advanced themes",
      "customReminderSounds": "Custom reminder sounds",
      "anonymousLeaderboard": "Anonymous leaderboard display",
      "exclusiveAvatarFrame": "Exclusive avatar frame",
      "allThemes": "All themes"
    },
    "levelNames": {
      "1": "Novice",
      "2": "Beginner",
      "3": "Apprentice",
      "4": "Practitioner",
      "5": "Focused",
      "6": "Dedicated",
      "7": "Master",
      "8": "Grandmaster",
      "9": "Legend",
      "10": "Mythic"
    }
  },
  "login": {
    "createAccount": "Create Account",
    "welcomeBack": "Welcome Back",
    "createAccountDesc": "Enter your details to create an account",
    "loginDesc": "Enter your email and password to log in",
    "name": "Name",
    "namePlaceholder": "Enter your name",
    "email": "Email",
    "emailPlaceholder": "Enter your email",
    "password": "Password",
    "passwordPlaceholder": "Enter your password",
    "confirmPassword": "Confirm Password",
    "showPasswordOf": "Show {{field}}",
    "confirmPasswordPlaceholder": "Confirm your password",
    "agreeTerms": "I have read and agree to the",
    "termsOfService": "Terms of Service",
    "and": "and",
    "privacyPolicy": "Privacy Policy",
    "creatingAccount": "Creating...",
    "loggingIn": "Logging in...",
    "createAccountBtn": "Create Account",
    "loginBtn": "Log In",
    "hasAccount": "Already have an account?",
    "noAccount": "Don't have an account?",
    "switchToLogin": "Log In",
    "switchToSignUp": "Create Account",
    "errorAgreeTerms": "Please read and agree to the Terms of Service and Privacy Policy.",
    "errorName": "Please enter your name",
    "errorEmail": "Please enter a valid email address",
    "errorPassword": "Password must be at least 8 characters",
    "errorPasswordMismatch": "Passwords do not match",
    "errorGeneric": "Operation failed, please try again",
    "errorVerificationCode": "Please enter a 6-digit verification code",
    "errorSendCode": "Failed to send verification code, please try again",
    "sendCodeBtn": "Send Code",
    "resendCodeBtn": "Resend",
    "resendCode": "Resend ({{seconds}}s)",
    "verificationCode": "Verification Code",
    "verificationCodePlaceholder": "Enter 6-digit code",
    "codeSentSuccess": "Verification code sent to your email",
    "rememberMe": "Remember me",
    "checkingAuth": "Checking login status...",
    "forgotPassword": "Forgot password?",
    "resetPassword": "Reset Password",
    "resetPasswordDesc": "Enter your email to receive a verification code",
    "enterResetCode": "Enter the 6-digit code sent to your email",
    "newPassword": "New Password",
    "newPasswordPlaceholder": "Enter new password",
    "confirmNewPassword": "Confirm New Password",
    "confirmNewPasswordPlaceholder": "Confirm new password",
    "resetPasswordBtn": "Reset Password",
    "passwordResetSuccess": "Password reset successfully! Please sign in with your new password.",
    "backToLogin": "Back to Sign In",
    "enterNewPassword": "Enter your new password",
    "resetting": "Resetting...",
    "verifyCodeBtn": "Verify Code",
    "verifying": "Verifying..."
  },
  "startupNetwork": {
    "offlineTitle": "This device appears to be offline",
    "offlineDescription": "Check your Wi-Fi, ethernet, or system network settings, then try again.",
    "unreachableTitle": "The service can't be reached right now",
    "unreachableDescription": "Try again later, or check your network proxy settings.",
    "retry": "Retry"
  },
  "categories": {
    "title": "Categories",
    "subtitle": "Manage app categories and set productivity scores",
    "addCategory": "Add Category",
    "categoryList": "Category List",
    "totalCategories": "{{count}} categories",
    "customTag": "Custom",
    "appsCount": "{{count}} apps",
    "allDetectedApps": "All Detected Apps",
    "detectedAppsDesc": "Click category tag to change app's category",
    "noDetectedAppsHint": "Apps you use will appear here once tracking starts",
    "noDetectedApps": "No detected apps",
    "noDetectedAppsDesc": "No apps have been recorded yet",
    "searchApps": "Search apps",
    "appsInCategory": "Apps in this category",
    "noAppsInCategory": "No apps in this category",
    "noAppsInCategoryHint": "Pick this category for an app in the list below",
    "addCategoryTitle": "Add Category",
    "addCategoryDesc": "Create a new app category",
    "categoryName": "Category Name",
    "categoryNamePlaceholder": "e.g., Reading",
    "descriptionLabel": "Description (optional)",
    "descriptionPlaceholder": "Brief description of this category",
    "colorLabel": "Color",
    "efficiencyScore": "Productivity Score",
    "distracted": "Distracted",
    "neutral": "Neutral",
    "productive": "Productive",
    "categoryExists": "This category name already exists",
    "scoreProductive": "Productive",
    "scoreNeutral": "Neutral",
    "scoreNormal": "Normal",
    "scoreDistracted": "Distracted",
    "other": "Other"
  },
  "checkInCalendar": {
    "weekdays": [
      "Sun",
      "Mon",
      "Tue",
      "Wed",
      "Thu",
      "Fri",
      "Sat"
    ],
    "checkInDays": "{{count}} check-ins",
    "checkInDays_one": "{{count}} check-in",
    "today": "Today",
    "tierBasic": "Basic",
    "tierStandard": "Standard",
    "tierQuality": "Quality",
    "tierPerfect": "Perfect",
    "tierProtected": "Protected"
  },
  "legal": {
    "updatedAt": "Updated: {{date}}",
    "close": "Close"
  },
  "sync": {
    "restore": {
      "title": "Restore Data",
      "desc": "Your data already exists in the cloud. Restore it to this device?",
      "settingsDesc": "Download and restore data from the cloud to this device.",
      "fromCloud": "Restore from Cloud",
      "totalRecords": "{{count}} records in total",
      "events": "Activity events",
      "pages": "Page {{page}} of {{total}}",
      "restoring": "Restoring data...",
      "complete": "Restore complete",
      "completeDesc": "{{count}} records restored",
      "error": "Restore failed",
      "start": "Start Restore",
      "skip": "Skip",
      "cancel": "Cancel",
      "close": "Close"
    },
    "device": {
      "thisDevice": "This device",
      "allDevices": "All devices",
      "switchDevice": "Switch device",
      "noData": "No data for this device",
      "remoteLoading": "Loading cloud data..."
    },
    "syncing": "Syncing...",
    "failed": "Sync failed",
    "lastSync": "Synced",
    "retry": "Retry"
  },
  "notifications": {
    "achievementUnlocked": "🏆 Achievement Unlocked!",
    "achievementBody": "{{name}} - {{description}}",
    "goalCompleted": "🎯 Goal Completed!",
    "goalCompletedBody": "Congratulations! You've completed the goal: {{goalName}}",
    "checkInReminder": "📅 Check-in Reminder",
    "checkInReminderBody": "You haven't checked in today. Keep your streak going!",
    "streakMilestone": "🔥 Streak Milestone!",
    "streakMilestoneBody": "Amazing! You've checked in for {{days}} days in a row!",
    "checkInSuccess": "✅ Check-in Complete!",
    "checkInSuccessBody": "Today's check-in is done. Keep it up!",
    "checkInSuccessStreakBody": "You're on a {{days}}-day streak. Keep going!",
    "nearCompletion": "Almost There!",
    "nearCompletionBody": "You're {{progress}}% of the way to \"{{name}}\"! Keep it up!",
    "goalOvertime": "⏰ Goal Limit Exceeded",
    "goalOvertimeBody": "\"{{goalName}}\" has exceeded today's time limit. Time for a break!",
    "weeklySummary": "📊 Last Week's Summary",
    "weeklySummaryBody": "Last week you worked {{hours}} hours with an efficiency score of {{score}}%"
  },
  "dailyQuests": {
    "title": "Daily Quests",
    "allDone": "All quests done today!",
    "bonusEarned": "+{{points}} bonus points earned",
    "bonusLocked": "Complete all quests for +{{points}} points",
    "types": {
      "focus_30m": "Focus for 30 minutes",
      "active_1h": "Be active for 1 hour",
      "app_variety": "Use 3 different apps",
      "efficiency_80": "Reach 80% efficiency",
      "cat_variety": "Use apps from 3 categories",
      "goal_complete": "Complete a goal",
      "early_start": "Start working before 9 AM"
    }
  },
  "emptyState": {
    "goalsNoGoalDesc": "Set a goal and give your daily effort direction.",
    "reportsNoWeeklyDesc": "At least 3 days of tracking needed to generate a weekly report. Keep using Dayweaver and data will accumulate.",
    "reportsNoMonthlyDesc": "Not enough data for this month yet. Track for 7 days and this will light up."
  },
  "aiInsight": {
    "title": "AI Insights",
    "loading": "Analyzing your data...",
    "unavailable": "Analysis in progress. Try again later.",
    "consentTitle": "Enable AI Insights",
    "consentDesc": "Share your aggregated stats, not raw activity records, to receive personalized recommendations.",
    "consentCta": "Agree and enable ->"
  },
  "focus": {
    "title": "Focus Mode",
    "start": "Start Focus",
    "cancel": "Give up",
    "confirmCancel": "Confirm give up?",
    "min": "min",
    "distraction": "Switched to {{app}}",
    "backToFocus": "Back",
    "noPresets": "No preset durations yet. Add them in Settings.",
    "openSettings": "Open Settings",
    "endFailed": "The session could not be ended: {{error}}",
    "retry": "Retry",
    "intercept": {
      "title": "You're in focus mode",
      "remaining": "{{m}}:{{s}} left",
      "body": "You just switched to {{app}}. Keep focusing, or do you actually need a few minutes?",
      "return": "Keep focusing",
      "break": "Give me {{m}} minutes",
      "breakWaiting": "Give me {{m}} minutes ({{s}}s)"
    },
    "progressOf": "{{done}} of {{total}} min",
    "sessionStats": {
      "title": "This session",
      "distract": "Distractions",
      "blocked": "Blocked"
    },
    "weekTrend": {
      "title": "Last 7 days",
      "empty": "No sessions in the past week"
    },
    "goal": {
      "title": "Today's focus goal",
      "noGoal": "No goal set",
      "createGoal": "Create one",
      "progress": "{{done}} / {{total}} min"
    },
    "recent": {
      "title": "Recent sessions",
      "empty": "No completed sessions yet",
      "completed": "{{min}} min",
      "cancelled": "{{min}} min (gave up)"
    },
    "rules": {
      "title": "Blocked this session",
      "empty": "No rules yet",
      "manage": "Manage rules"
    },
    "summary": {
      "title": "Session complete",
      "durationLine": "{{min}} min · {{count}} distractions",
      "durationLine_one": "{{min}} min · {{count}} distraction",
      "startAnother": "Start another",
      "done": "Done"
    }
  },
  "celebration": {
    "milestone": "Focus Milestone",
    "focus25Title": "25 Minutes of Focus!",
    "focus25Desc": "One Pomodoro done — you're getting into the zone!",
    "focus60Title": "One Full Hour of Focus!",
    "focus60Desc": "Deep work in progress. Your brain is firing on all cylinders!",
    "focus90Title": "90 Minutes of Continuous Focus!",
    "focus90Desc": "Peak focus state achieved. The quality of your work today must be outstanding!",
    "keepGoing": "Keep going!"
  },
  "goalSuggestion": {
    "history": "Suggested from your history",
    "template": "Suggested template"
  },
  "onboarding": {
    "languageSwitcher": "Change language",
    "welcomeTitle": "Welcome to Dayweaver",
    "welcomeSubtitle": "Let AI show you where your time goes",
    "welcomeDesc": "Automatically tracks your work time, cheers you on when you focus, and helps you build better work habits.",
    "getStarted": "Get Started",
    "permissionTitle": "One Permission Needed",
    "permissionDesc": "Dayweaver needs Accessibility permission to automatically record which apps you use.",
    "permissionPrivacy": "Tracking data is stored in a local SQLite file on this computer, and synced to our servers over TLS when you're signed in so you can use it across devices. We don't share it with third parties.",
    "permissionDenied": "Permission not granted. Please allow Dayweaver in System Settings, then click \"Already granted, continue\".",
    "permissionGranted": "Permission granted! Entering...",
    "openSettings": "Open System Settings",
    "checking": "Checking...",
    "alreadyGranted": "Already granted, continue",
    "skipPermission": "Skip for now (some features unavailable)",
    "addressReadingDesc": "To record which websites you visit, Dayweaver reads the address bar of the browser in front. \"Authorize\" turns on the desktop's accessibility support for this; your desktop keeps it on as its setting.",
    "authorize": "Authorize",
    "authorizeFailed": "The desktop's accessibility support could not be turned on, so browser addresses will not be recorded.",
    "noSettingsProgram": "This desktop has no settings program to open. \"Authorize\" lets Dayweaver read browser addresses by itself.",
    "neitherWorked": "The desktop's accessibility support could not be turned on, and this desktop has no settings program to open. Turn on accessibility support in your desktop's own settings, then click \"Already granted, continue\"; or skip for now, and browser addresses will not be recorded.",
    "profile": {
      "title": "Tell us a bit about yourself",
      "subtitle": "Help us provide you with a better experience",
      "roleLabel": "Your role",
      "countryLabel": "Your country",
      "countryPlaceholder": "— Select —",
      "purposeLabel": "Purpose of use",
      "roles": {
        "student": "Student",
        "developer": "Developer",
        "designer": "Designer",
        "manager": "Product Manager",
        "freelancer": "Freelancer",
        "other": "Other"
      },
      "purposes": {
        "work": "Work Productivity",
        "study": "Study Tracking",
        "personal": "Personal Habits",
        "team": "Team Management"
      },
      "continueBtn": "Continue"
    },
    "trackingTitle": "Starting to track",
    "trackingWaiting": "Switch to any app and Dayweaver will record it...",
    "trackingReady": "Tracking is ready!",
    "trackingTimeout": "No activity detected yet; you can check again later",
    "enterApp": "Enter App"
  },
  "dailySummary": {
    "streak": "Active streak: {{days}} days",
    "streak_one": "Active streak: {{days}} day",
    "points": "Today +{{points}} pts",
    "levelProgress": "{{points}} pts to Lv.{{level}}"
  },
  "tray": {
    "focusLabel": "Focus",
    "focusRemaining": "Focus left",
    "startFocus": "▶ Start focus ({{minutes}} min)",
    "notLoggedIn": "Not signed in",
    "showWindow": "Show window",
    "quit": "Quit Dayweaver"
  },
  "updater": {
    "banner": {
      "title": "Update available",
      "newVersion": "{{version}} is out — we recommend updating now.",
      "updateNow": "Update now",
      "later": "Later",
      "dismiss": "Dismiss",
      "downloading": "Downloading {{percent}}%",
      "installing": "Installing…",
      "willRelaunch": "The app will relaunch automatically when ready",
      "error": "Update failed",
      "retry": "Retry",
      "cannotInstall": "{{version}} is out, but this copy cannot install it."
    },
    "errors": {
      "not_installed": "This copy runs from its build folder, not from an installed release, so it cannot install updates.",
      "no_release_key": "This copy was built without a release key, so it cannot verify or install updates.",
      "network": "The update server could not be reached. Please try again later.",
      "manifest": "The update information could not be read.",
      "no_package": "The new version has no package for this computer.",
      "signature": "The update package failed its check: its signature does not verify. Nothing was installed.",
      "platform": "The update package is made for another kind of computer. Nothing was installed.",
      "version": "The update package does not hold the version on offer. Nothing was installed.",
      "broken": "The update package is damaged or its program does not run on this computer. Nothing was installed.",
      "disk": "The update could not be written to this computer's disk.",
      "busy": "An update is already being downloaded or installed.",
      "not_offered": "This update is no longer on offer. Please check for updates again.",
      "unknown": "The update could not be completed."
    }
  },
  // Accessible names of icon-only controls and of the heatmap's days.
  "a11y": {
    "previousDay": "Previous day",
    "nextDay": "Next day",
    "previous": "Previous",
    "next": "Next",
    "previousMonth": "Previous month",
    "nextMonth": "Next month",
    "refresh": "Refresh",
    "openNotificationSettings": "Open notification settings",
    "blacklisted": "Blacklisted",
    "heatmapDay": "{{date}}, {{value}}"
  }
};

export default enUS;
