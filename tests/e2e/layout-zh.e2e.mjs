// The layout test in Chinese (layout.e2e.mjs holds it).
import { layoutTests } from './layout.e2e.mjs';

export const tests = layoutTests([['zh-CN', '仪表盘']]);
