/** How each rarity colours the toasts and the celebration; an unknown rarity has no style. */
export interface RarityLook {
  labelKey: string;
  border: string;
  shadow: string;
  dot: string;
}

export const RARITY_LOOKS: Readonly<Record<string, RarityLook>> = {
  common: { labelKey: 'achievements.rarityCommon', border: 'border-emerald-500/60', shadow: 'shadow-emerald-500/25', dot: 'bg-emerald-500' },
  rare: { labelKey: 'achievements.rarityRare', border: 'border-blue-500/60', shadow: 'shadow-blue-500/25', dot: 'bg-blue-500' },
  epic: { labelKey: 'achievements.rarityEpic', border: 'border-purple-500/60', shadow: 'shadow-purple-500/30', dot: 'bg-purple-500' },
  legendary: { labelKey: 'achievements.rarityLegendary', border: 'border-amber-500/60', shadow: 'shadow-amber-500/30', dot: 'bg-amber-500' },
};

export function rarityLook(rarity: string): RarityLook | null {
  return Object.hasOwn(RARITY_LOOKS, rarity) ? RARITY_LOOKS[rarity] : null;
}

/** The interface texts of an achievement, falling back to the stored ones. */
export function achievementTexts(t: (key: string, options?: Record<string, unknown>) => string, a: { achievementId: string; name: string; description: string }) {
  return {
    name: t(`achievements.items.${a.achievementId}.name`, { defaultValue: a.name }),
    description: t(`achievements.items.${a.achievementId}.description`, { defaultValue: a.description }),
  };
}
