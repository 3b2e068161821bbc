import { useEffect, useRef } from 'react';
import * as echarts from 'echarts/core';
import { BarChart, CustomChart, HeatmapChart, LineChart, PieChart, ScatterChart } from 'echarts/charts';
import {
  CalendarComponent,
  DataZoomComponent,
  GridComponent,
  LegendComponent,
  MarkLineComponent,
  TitleComponent,
  TooltipComponent,
  VisualMapComponent,
} from 'echarts/components';
import { LabelLayout } from 'echarts/features';
import { CanvasRenderer } from 'echarts/renderers';
import type { EChartsCoreOption, ECharts } from 'echarts/core';
import { cn } from '@/lib/utils';

echarts.use([
  BarChart, CustomChart, HeatmapChart, LineChart, PieChart, ScatterChart,
  CalendarComponent, DataZoomComponent, GridComponent, LegendComponent, MarkLineComponent, TitleComponent,
  TooltipComponent, VisualMapComponent, LabelLayout, CanvasRenderer,
]);

export type ChartOption = EChartsCoreOption;
export type ChartEvents = Record<string, (params: unknown) => void>;

interface EChartProps {
  option: ChartOption;
  className?: string;
  /** Handlers by ECharts event name ("click", …); replaced whenever the object changes. */
  onEvents?: ChartEvents;
  'data-testid'?: string;
}

/**
 * One ECharts instance bound to a block element: the option is applied whole
 * (notMerge) on every change, the chart follows the element's size, and
 * animation is off so that screenshots and tests see the final picture.
 * Where no canvas is available (unit tests) the element stays empty.
 */
export function EChart({ option, className, onEvents, ...rest }: EChartProps) {
  const ref = useRef<HTMLDivElement>(null);
  const chart = useRef<ECharts | null>(null);

  useEffect(() => {
    const el = ref.current;
    if (!el) return;
    try {
      chart.current = echarts.init(el, undefined, { renderer: 'canvas' });
    } catch {
      chart.current = null;
      return;
    }
    const observer = typeof ResizeObserver === 'undefined' ? null : new ResizeObserver(() => chart.current?.resize());
    observer?.observe(el);
    return () => {
      observer?.disconnect();
      try {
        chart.current?.dispose();
      } catch {
        // A canvas-less document (unit tests) cannot clear what it never drew.
      }
      chart.current = null;
    };
  }, []);

  useEffect(() => {
    try {
      chart.current?.setOption({ animation: false, ...(option as object) }, { notMerge: true });
    } catch (e) {
      console.warn('chart option refused:', e);
    }
  }, [option]);

  useEffect(() => {
    const c = chart.current;
    if (!c || !onEvents) return;
    const entries = Object.entries(onEvents);
    for (const [name, fn] of entries) c.on(name, fn);
    return () => {
      for (const [name, fn] of entries) c.off(name, fn);
    };
  }, [onEvents]);

  return <div ref={ref} className={cn('h-64 w-full', className)} data-testid={rest['data-testid']} />;
}
