/** The options of a select over named things, each chosen by its id, in the order given. */
export function NamedOptions({ options }: { options: readonly { id: string; name: string }[] }) {
  return (
    <>
      {options.map((option) => (
        <option key={option.id} value={option.id}>
          {option.name}
        </option>
      ))}
    </>
  );
}
