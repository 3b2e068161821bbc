import {
  Activity, Award, BarChart2, Bed, BookOpen, Bookmark, Brain, Briefcase, Brush, Building2, Calendar, Camera, Car,
  Circle, Clock, Code, Coffee, Cpu, Database, DollarSign, Dumbbell, File, FileText, Film, Flag, Folder, Gamepad2,
  GitBranch, Globe, GraduationCap, HardDrive, Headphones, Heart, Home, Image, Layers, Library, Lightbulb, Mail,
  MessageSquare, Mic, MoreHorizontal, Music, Palette, PenTool, PencilLine, Phone, PieChart, Plane, Play, Radio,
  Rocket, Scissors, ScrollText, Server, ShoppingCart, Star, Tag, Target, Terminal, TrendingUp, Tv, Users, Utensils,
  Video, Volume2, Wand2, Wrench, Zap, type LucideIcon,
} from 'lucide-react';

export interface Category {
  categoryId: string;
  name: string;
  color: string;
  scoreDefault: number;
  icon?: string | null;
  description?: string | null;
  isCustom?: boolean;
  sortOrder?: number;
}

const row = (categoryId: string, name: string, color: string, scoreDefault: number, icon: string, description: string): Category => ({
  categoryId, name, color, scoreDefault, icon, description,
});

export const DEFAULT_CATEGORIES: readonly Category[] = [
  row('other', '其他', '#9CA3AF', 0, 'Folder', '未分类的软件'),
  row('entertainment', '娱乐', '#EF4444', -0.5, 'Gamepad2', '游戏和娱乐软件'),
  row('development', '开发', '#3B82F6', 1, 'Code', '编程开发工具'),
  row('documents', '文档', '#22C55E', 0.8, 'FileText', '文档编辑和办公软件'),
  row('communication', '沟通', '#8B5CF6', 0.5, 'MessageSquare', '即时通讯和协作工具'),
  row('browsing', '浏览', '#06B6D4', 0.3, 'Globe', '网页浏览器'),
  row('design', '设计', '#F59E0B', 0.9, 'Palette', '设计和创意工具'),
  row('work', '工作', '#10B981', 1, 'Briefcase', '工作相关的软件和工具'),
  row('productivity', '效率', '#14B8A6', 0.8, 'Zap', '效率和生产力工具'),
  row('learning', '学习', '#A855F7', 0.9, 'GraduationCap', '学习和教育资源'),
  row('social', '社交', '#EC4899', -0.3, 'Users', '社交媒体和网络'),
  row('media', '媒体', '#F97316', 0, 'Play', '音视频播放器'),
  row('utilities', '工具', '#6B7280', 0.3, 'Wrench', '系统工具和实用程序'),
  row('system', '系统', '#64748B', 0, 'Monitor', '系统进程和服务'),
  row('finance', '财务', '#0EA5E9', 0.7, 'DollarSign', '财务和理财软件'),
];

export const ICON_GROUPS: readonly { name: string; icons: string[] }[] = [
  { name: '常用', icons: ['Folder', 'File', 'Star', 'Heart', 'Bookmark', 'Tag', 'Flag', 'Circle'] },
  { name: '工作', icons: ['Briefcase', 'Building2', 'Calendar', 'Clock', 'Mail', 'Phone', 'Video', 'Users'] },
  { name: '开发', icons: ['Code', 'Terminal', 'Database', 'Server', 'Globe', 'Cpu', 'HardDrive', 'GitBranch'] },
  { name: '设计', icons: ['Palette', 'Brush', 'PenTool', 'Layers', 'Image', 'Camera', 'Scissors', 'Wand2'] },
  { name: '媒体', icons: ['Play', 'Music', 'Headphones', 'Mic', 'Film', 'Tv', 'Radio', 'Volume2'] },
  { name: '效率', icons: ['Zap', 'Target', 'TrendingUp', 'BarChart2', 'PieChart', 'Activity', 'Rocket', 'Lightbulb'] },
  { name: '学习', icons: ['GraduationCap', 'BookOpen', 'Library', 'PencilLine', 'FileText', 'ScrollText', 'Award', 'Brain'] },
  { name: '生活', icons: ['Home', 'Car', 'Plane', 'ShoppingCart', 'Coffee', 'Utensils', 'Dumbbell', 'Bed'] },
];

export const CATEGORY_ICONS: Readonly<Record<string, LucideIcon>> = {
  Folder, File, Star, Heart, Bookmark, Tag, Flag, Circle,
  Briefcase, Building2, Calendar, Clock, Mail, Phone, Video, Users,
  Code, Terminal, Database, Server, Globe, Cpu, HardDrive, GitBranch,
  Palette, Brush, PenTool, Layers, Image, Camera, Scissors, Wand2,
  Play, Music, Headphones, Mic, Film, Tv, Radio, Volume2,
  Zap, Target, TrendingUp, BarChart2, PieChart, Activity, Rocket, Lightbulb,
  GraduationCap, BookOpen, Library, PencilLine, FileText, ScrollText, Award, Brain,
  Home, Car, Plane, ShoppingCart, Coffee, Utensils, Dumbbell, Bed,
  MessageSquare, Gamepad2, Wrench, DollarSign, MoreHorizontal,
};

const FALLBACK_GROUPS: [string, string[]][] = [
  ['Folder', ['other', 'cat_other', '其他']],
  ['Gamepad2', ['entertainment', 'cat_entertain', '娱乐']],
  ['Code', ['development', 'cat_dev', '开发']],
  ['FileText', ['documents', 'cat_docs', '文档']],
  ['MessageSquare', ['communication', 'cat_comm', '沟通']],
  ['Globe', ['browsing', 'cat_browse', '浏览']],
  ['Palette', ['design', 'cat_design', '设计']],
  ['Briefcase', ['work', 'cat_work', '工作']],
  ['Zap', ['productivity', 'cat_productivity', '效率']],
  ['GraduationCap', ['learning', 'cat_learning', '学习']],
  ['Users', ['social', 'cat_social', '社交']],
  ['Play', ['media', 'cat_media', '媒体']],
  ['Wrench', ['utilities', 'cat_utilities', '工具']],
  ['DollarSign', ['finance', 'cat_finance', '财务']],
];

export const CATEGORY_ICON_FALLBACKS: Readonly<Record<string, string>> = Object.fromEntries(
  FALLBACK_GROUPS.flatMap(([glyph, names]) => names.map((n) => [n, glyph])),
);

export function categoryIconName(c: Pick<Category, 'categoryId' | 'name' | 'icon'>): string {
  if (typeof c.icon === 'string' && c.icon) return c.icon;
  return CATEGORY_ICON_FALLBACKS[c.categoryId] ?? CATEGORY_ICON_FALLBACKS[c.name] ?? 'MoreHorizontal';
}

export function categoryIcon(c: Pick<Category, 'categoryId' | 'name' | 'icon'>): LucideIcon {
  return CATEGORY_ICONS[categoryIconName(c)] ?? MoreHorizontal;
}

export function categoryDisplayName(c: Pick<Category, 'categoryId' | 'name'>, t: (k: string) => string, exists: (k: string) => boolean): string {
  const key = `categoryNames.${c.categoryId}`;
  return exists(key) ? t(key) : c.name;
}

export function categoryDescriptionText(
  c: Pick<Category, 'categoryId' | 'description'>,
  t: (k: string) => string,
  exists: (k: string) => boolean,
): string {
  const key = `categoryDescriptions.${c.categoryId}`;
  return exists(key) ? t(key) : (c.description ?? '');
}
