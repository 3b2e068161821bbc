// Records of the native `get_heatmap_data` answer, keys as the native writer sends them.

export interface HeatmapHour {
  hour: number;
  activeSec: number;
  idleSec: number;
  productivityScore: number | null;
}

export interface HeatmapDay {
  /** Local date "yyyy-MM-dd". */
  date: string;
  hours: HeatmapHour[];
}
